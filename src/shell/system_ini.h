// The engine's settings from section "WINDOWS" of "system.ini".
#pragma once

namespace velmora {

class CFile;

// Opens "system.ini" through file (the process entry passes a pack file, so
// a packed one is found too) and fills the "ini." settings of the settings
// store: every default first, then the file's values. Then the process
// charset becomes UTF-8 when "ini.Charset" is "UTF-8", else Shift_JIS. A
// missing file is no error: everything keeps its default.
void LoadSystemIni(CFile& file);
// The same for the file's text; null when there is no file.
void LoadSystemIniText(const char* text);

}  // namespace velmora
