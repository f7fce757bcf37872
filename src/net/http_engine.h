// The engine object as the script HTTP requests reach it. The engine library
// links the network library, not the other way round, so requests call back
// through this interface.
#pragma once
#include <cstdint>

namespace velmora {

class CScriptBlock;
class CVelmoraVariables;

class IHttpEngine {
public:
    virtual ~IHttpEngine() = default;
    virtual int32_t GetCharset() const = 0;  // the engine's charset kind; 0 = Shift_JIS
    virtual CVelmoraVariables& GetVariables() = 0;
    // Runs the tag's "file", "label", "call" and "handler" as an event; true
    // when it did not move the script.
    virtual bool DispatchEvent(const CScriptBlock& block) = 0;
    // A log line about the tag at a debug level; format is UTF-8.
    virtual void ReportScriptError(int32_t level, const CScriptBlock& tag, const char* format, ...)
        __attribute__((format(printf, 4, 5))) = 0;
};

}  // namespace velmora
