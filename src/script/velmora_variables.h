// The engine's variable store: the table with its expression evaluator, the
// name prefixes that give a variable its lifetime, and the stack of local
// scopes that calls and macros push.
//   "g." global: in "saveg.dat", shared by all slots
//   "s." system: in "system.dat", the engine's status channel to scripts
//   "t." temporary: never saved
//   no prefix: the play-through, saved in slot saves
#pragma once
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "resources/serializable.h"
#include "script/compute.h"

namespace velmora {

class CVelmoraVariables : public CCompute, public ISerializable {
public:
    CVelmoraVariables();
    ~CVelmoraVariables() override;

    // The innermost local scope first (outer scopes are never searched, so a
    // callee does not see its caller's locals), then the own table.
    CVariant* Find(const std::string& name) override;
    // Both write the own table, never a local scope, and do nothing when the
    // variable already holds the value; a change of a "g." variable sets the
    // global-variables-changed flag.
    void SetInt(const std::string& name, int32_t value) override;
    void SetString(const std::string& name, const std::string& text) override;
    // As CVariables::Erase on the own table, except that an empty name keeps
    // the "s." variables.
    void Erase(const std::string& name) override;
    // Erases every variable of the own table that is neither "g." nor "s.".
    virtual void ClearTemporaries();

    CVelmoraVariables* GetLocalScope();  // the innermost scope; null outside calls
    void PushLocalScope();               // a new, empty scope for a call or macro
    void PopLocalScope();                // deletes the innermost scope; nothing when there is none
    size_t GetLocalScopeCount() const { return m_localScopes.size(); }

    // Sets the variable (in the own table, as text) to the last-write time of
    // the file named relative to the save folder, in the format of
    // FormatFileTime. True, with the variable untouched, when the file has no
    // time (it does not exist).
    [[nodiscard]] bool FormatFileDate(const std::string& variable, const std::string& file, const std::string& format);

    // The slot-save part: the quote characters, the variables as text but
    // for "g.", "s." and "t." (reading takes none of those either) and the
    // local scopes, whose names but "t." ones are their own (a macro's
    // attribute named "g.x" hides the global "g.x" inside it). Reading clears
    // the temporaries and replaces the scopes; integers come back as text.
    // Deserialize drops the "g." and "s." names of the scopes, which a save
    // from elsewhere must not hide the global variables with; Read with
    // lastingInScopes keeps them, as the player's own saves hold them.
    void Serialize(CSerializer& serializer) const override;
    void Deserialize(CSerializer& serializer) override;
    void Read(CSerializer& serializer, bool lastingInScopes);

    bool IsGlobalChanged() const { return m_globalChanged; }  // the save data writes "saveg.dat" then
    void ClearGlobalChanged() { m_globalChanged = false; }
    void SetGlobalChanged() { m_globalChanged = true; }  // the files are to be written again as they are

private:
    // A store with its scopes (the engine's), or a scope of it.
    void WriteStore(CSerializer& serializer, bool scope) const;
    void ReadStore(CSerializer& serializer, bool scope, bool lastingInScopes);

    // Innermost at the back. A vector: an empty deque would cost every scope half a kilobyte.
    std::vector<std::unique_ptr<CVelmoraVariables>> m_localScopes;
    bool m_globalChanged = false;
};

// A file time in the format of the "file_update_time" tag: "yyyy" (or else
// "yy"), "MM" (or else "M"), "dd"/"d", "hh"/"h" (0-23), "mm"/"m", "ss"/"s";
// an empty format is "yyyy/MM/dd hh:mm:ss". Matches inside multibyte
// characters are left alone.
std::string FormatFileTime(const std::string& format, const std::tm& time, int32_t charset);

}  // namespace velmora
