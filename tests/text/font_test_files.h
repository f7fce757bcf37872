// Files for font tests: a factory of plain files (names are host paths) that
// counts its opens, the fixture faces, and the installed Debian faces.
#pragma once
#include <memory>
#include <string>

#include "resources/file.h"
#include "resources/file_factory.h"
#include "resources/globals.h"

namespace velmora::test {

// A face with round metrics and box glyphs (see make_metrics_font.py beside it).
inline const std::string kMetricsFont = std::string(VELMORA_FIXTURES) + "/text/metrics.ttf";
inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// "ＭＳ ゴシック" in Shift_JIS and in UTF-8.
inline const std::string kGothicShiftJis = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
inline const std::string kGothicUtf8 = "ＭＳ ゴシック";

class CCountingFileFactory : public CFileFactory {
public:
    class CCountingFile : public CFile {
    public:
        explicit CCountingFile(int* opens) : m_opens(opens) {}
        bool Open(const std::string& name) override {
            ++*m_opens;
            return CFile::Open(name);
        }

    private:
        int* m_opens;
    };
    std::shared_ptr<CFile> Create() override { return std::make_shared<CCountingFile>(&opens); }
    int opens = 0;
};

// Sets the process charset for one test and puts the old one back.
class CCharsetScope {
public:
    explicit CCharsetScope(int32_t charset) : m_saved(g_charset) { g_charset = charset; }
    ~CCharsetScope() { g_charset = m_saved; }

private:
    int32_t m_saved;
};

}  // namespace velmora::test
