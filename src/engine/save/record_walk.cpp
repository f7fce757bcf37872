// The walk over a record's tags, fonts and message-layer names, part by part.
#include "engine/save/record_walk.h"

#include "engine/save/record_fields.h"
#include "resources/serializer.h"
#include "text/back_log.h"
#include "text/font_property.h"

namespace velmora::record {
namespace {

// Reads one record forward through m_s and hands each tag, key, font and count to the visitor; the
// parts must come in the record's own order, since each reading moves on from where the last one
// stopped.
class CWalk {
public:
    CWalk(CSerializer& s, IVisitor& visitor, const BackLogMaker& makeBackLog)
        : m_s(s), m_visitor(visitor), m_makeBackLog(makeBackLog) {}

    std::string Part(const record::Part& part) {
        switch (part.shape) {
        case Shape::kSetting:
        // These parts hold nothing the visitors check, so nothing is read for them here.
        case Shape::kPositions: return {};
        case Shape::kTagLists:
            return Entries(part, [&](bool&) {
                std::string key;
                std::string why = KeyOf(part, key);
                // A refused key ends the entry before its tags are read. The list callback ignores
                // done, so only the clamped count stops the entries.
                return why.empty() ? Items(part, [&](bool& done) { return NextTag(part, key, done); }) : why;
            });
        case Shape::kTagsByKey:
            return Entries(part, [&](bool& done) {
                std::string key;
                std::string why = KeyOf(part, key);
                return why.empty() ? NextTag(part, key, done) : why;
            });
        // Numeric keys never reach the visitor's Key, so they add nothing to its message-layer
        // names.
        case Shape::kTagsByNumber:
            return Entries(part, [&](bool& done) {
                int32_t key = 0;
                m_s.ReadInt32(key);
                return NextTag(part, std::to_string(key), done);
            });
        case Shape::kOneTag: {
            CScriptBlock tag;
            // Scope returns true when the field is absent, which passes the part with no visit.
            return Scope(m_s, tag, part.id) ? std::string() : m_visitor.Tag(part, "", tag);
        }
        case Shape::kFontStacks:
            return Entries(part, [&](bool&) {
                std::string key;
                std::string why = KeyOf(part, key);
                // Read whole: the next entry begins where the font ends.
                return why.empty() ? Items(part, [&](bool& done) {
                    CFontProperty font;
                    // The visitor sees only the key, not the font's values.
                    return (done = Object(m_s, font)) ? std::string() : m_visitor.Font(part, key);
                })
                                   : why;
            });
        case Shape::kNames:
            // Each entry is just a name, which the visitor receives as a key.
            return Entries(part, [&](bool&) {
                std::string name;
                return KeyOf(part, name);
            });
        case Shape::kBackLog: return BackLog(part);
        }
        return {};
    }

private:
    // The entries of the part's field: a raw count that the visitor sees,
    // then as many entries as the bytes can hold, each read by entry(done),
    // which sets done when the data has run out.
    template <typename TEntry>
    std::string Entries(const record::Part& part, TEntry entry) {
        // An absent field passes as empty.
        if (m_s.SeekField(part.id, false)) return {};
        uint32_t count = 0;
        m_s.ReadUInt32(count);
        // The visitor judges the count as written, before the bytes bound it.
        if (std::string why = m_visitor.Count(part, count, false); !why.empty()) return why;
        bool done = false;
        // Each entry takes at least 4 bytes, so with 40 bytes left a written count of 1000 allows
        // at most 10 entries.
        for (count = m_s.ClampCount(count, 4); count > 0 && !done; --count)
            if (std::string why = entry(done); !why.empty()) return why;
        return {};
    }
    // The items of one entry: an unmarked count, then the items.
    template <typename TItem>
    std::string Items(const record::Part& part, TItem item) {
        uint32_t count = 0;
        m_s.ReadUInt32(count);
        if (std::string why = m_visitor.Count(part, count, true); !why.empty()) return why;
        bool done = false;
        // Items are bounded at one byte each, so a list's count can stay higher than an entry
        // count would.
        for (count = m_s.ClampCount(count, 1); count > 0 && !done; --count)
            if (std::string why = item(done); !why.empty()) return why;
        return {};
    }
    std::string KeyOf(const record::Part& part, std::string& key) {
        m_s.ReadString(key);
        return m_visitor.Key(part, key);
    }
    std::string NextTag(const record::Part& part, const std::string& key, bool& done) {
        CScriptBlock tag;
        // done is set when no tag scope is left, which ends the loops of Items and Entries.
        return (done = Object(m_s, tag)) ? std::string() : m_visitor.Tag(part, key, tag);
    }
    std::string BackLog(const record::Part& part) {
        // The back-log reads its pages whole, so the counts visited below are the sizes it kept,
        // not raw written counts.
        const std::shared_ptr<CBackLog> backLog = m_makeBackLog();
        if (Scope(m_s, *backLog, part.id)) return {};
        const auto& pages = backLog->GetPageTags();
        if (std::string why = m_visitor.Count(part, static_cast<uint32_t>(pages.size()), false); !why.empty())
            return why;
        for (const CBackLog::TagList& tags : pages) {
            if (std::string why = m_visitor.Count(part, static_cast<uint32_t>(tags.size()), true); !why.empty())
                return why;
            for (const CScriptBlock& tag : tags)
                if (std::string why = m_visitor.Tag(part, "", tag); !why.empty()) return why;
        }
        return {};
    }

    CSerializer& m_s;
    IVisitor& m_visitor;
    // Held by reference: the function must outlive the walk.
    const BackLogMaker& m_makeBackLog;
};

}  // namespace

std::string Walk(CSerializer& serializer, IVisitor& visitor, const BackLogMaker& makeBackLog) {
    CWalk walk(serializer, visitor, makeBackLog);
    // Parts come in writing order, and the first refusal stops the walk before later parts are
    // read.
    for (const Part& part : Parts())
        if (std::string why = walk.Part(part); !why.empty()) return why;
    return {};
}

}  // namespace velmora::record
