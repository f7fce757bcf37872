// Loading "system.ini" into the settings store.
#include "shell/system_ini.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/charset.h"
#include "resources/dynamic_variables.h"
#include "resources/file.h"
#include "resources/globals.h"
#include "resources/ini.h"
#include "resources/read_names.h"
#include "resources/string_helpers.h"

namespace velmora {

namespace {

const char kUtf8Bom[] = "\xEF\xBB\xBF";

// The charset kit's guess: well-formed UTF-8 (plain ASCII included) is UTF-8, anything else Shift_JIS.
bool LooksLikeUtf8(const char* text) {
    std::string scratch;
    return !platform::ConvertCodepage(text, platform::Codepage::kUtf8, platform::Codepage::kUtf16le, scratch);
}

void WriteDefaults(CDynamicVariables& store) {
    store.SetBool("ini.SideCut", false);
    store.SetString("ini.SidePicture", "");
    store.SetInt("ini.SurfaceCacheSize", 0);
    store.SetInt("ini.PowerSaving", 0);
    store.SetString("ini.Boot", "main.iet");
    store.SetString("ini.Charset", "SHIFT_JIS");
    store.SetBool("ini.NoSave", false);
    store.SetInt("ini.DebugMode", 0);
    store.SetInt("ini.DebugLevel", 0);
    store.SetBool("ini.DebugServerRemote", false);
    store.SetString("ini.DebugServerToken", "");
    store.SetInt("ini.Width", 800);
    store.SetInt("ini.Height", 600);
    store.SetBool("ini.ScreenSaver", false);
    store.SetString("ini.ScreenSaverTitle", "");
    store.SetString("ini.SavePath", "");
    store.SetInt("ini.SavePathCSIDL", -1);
    store.SetBool("ini.Frameless", false);
    store.SetBool("ini.Resizable", false);
    store.SetBool("ini.FixedAspectRatio", false);
    store.SetBool("ini.ForceSoftwareRender", false);
    store.SetString("ini.PreventMultipleProcess", "");
}

}  // namespace

void LoadSystemIni(CFile& file) {
    if (file.Open(kSystemIniName)) {
        LoadSystemIniText(nullptr);
        return;
    }
    std::string text;
    const int32_t size = file.GetSize();
    if (size > 0) {
        // One byte beyond what the parser takes: a longer file is refused, never read whole.
        text.resize(std::min(static_cast<size_t>(size), CIni::kMaxTextBytes + 1));
        text.resize(static_cast<size_t>(file.Read(text.data(), text.size())));  // what is really there
    }
    file.Close();
    LoadSystemIniText(text.c_str());
}

void LoadSystemIniText(const char* text) {
    auto ini = std::make_shared<CIni>(g_charset);
    if (text) {
        // The file is scanned by the lead bytes of the charset it is written
        // in: a Shift_JIS lead byte read by the UTF-8 rule would swallow the
        // line end after it.
        const bool utf8 = LooksLikeUtf8(text);
        ini->SetCharset(utf8 ? kCharsetUtf8 : kCharsetShiftJis);
        if (utf8 && std::strncmp(text, kUtf8Bom, 3) == 0) text += 3;  // else it would glue onto the first line
        if (ini->Parse(text))  // said on standard error: the log is set up by this file
            std::fprintf(stderr, "system.ini is not read, since it is larger than settings may be (%zu bytes)\n",
                         CIni::kMaxTextBytes);
    }
    CDynamicVariables& store = *CDynamicVariables::GetInstance();
    WriteDefaults(store);
    store.LoadFromIni(*ini);
    g_charset = store.GetString("ini.Charset") == "UTF-8" ? kCharsetUtf8 : kCharsetShiftJis;
}

}  // namespace velmora
