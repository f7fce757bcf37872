// Construction and teardown of the engine object.
#include "engine/velmora.h"

#include <ctime>

#include "display/tween_queue.h"
#include "display/tween_registry.h"
#include "stage/stage.h"
#include "graphics/velmora_layer.h"
#include "lua/lua.h"
#include "net/process_communication.h"
#include "net/velmora_http.h"
#include "resources/globals.h"
#include "save/save_data.h"
#include "script/velmora_variables.h"
#include "shell/game_window.h"
#include "shell/ime/ime.h"
#include "shell/velmora_input.h"
#include "shell/velmora_key_config.h"
#include "shell/velmora_touch.h"
#include "shell/widgets/dialog.h"
#include "shell/widgets/text_field.h"
#include "sound/sound_loader.h"
#include "sound/sound_manager.h"
#include "sound/sound_player.h"
#include "text/back_log.h"

namespace velmora {

CVelmora::CVelmora(CGameWindow* window)
    : m_window(window),
      m_input(std::make_shared<CVelmoraInput>(window ? window->GetHandle() : nullptr)),
      m_touch(std::make_shared<CVelmoraTouch>(window, m_input.get())),
      m_stage(std::make_shared<CStage>(window)),
      m_keyConfig(std::make_shared<CVelmoraKeyConfig>(m_input.get())),
      m_variables(std::make_shared<CVelmoraVariables>()),
      m_backLog(MakeBackLog()),
      m_saveData(std::make_shared<CSaveData>(this)),
      m_lua(std::make_shared<CLua>(this)),
      m_randomEngine(static_cast<uint32_t>(std::time(nullptr))),
      m_random([this] { return m_randomDistribution(m_randomEngine); }),
      m_charset(g_charset),
      m_dialog(std::make_shared<CDialog>(m_stage->GetRenderer())),
      m_glyphHolder(std::make_shared<CVelmoraLayer>(m_stage->GetRenderer(), m_stage->GetSurfaceManager())),
      m_soundLoaders(std::make_shared<CSoundLoaders>(m_stage->GetFileFactory())),
      m_http(std::make_shared<CVelmoraHttp>(this)) {
    RegisterTags();
    m_variables->AddQuoteChar('\'');
    // The input panel answers by the frame clock, which tests can drive; the message box by the real one.
    m_dialog->SetClock([this] { return m_frameTime; });
    m_soundPlayerFactory = std::make_shared<CSoundPlayerFactory>(window ? window->GetHandle() : nullptr);
    (void)m_soundLoaders->AddLoader(std::make_shared<CVorbisLoader>());
    (void)m_soundLoaders->AddLoader(std::make_shared<CWaveLoader>());
    MakeSoundManagers();
    m_stage->SetSkippedFrameReport([this] {
        Log(1, "描画を省いたフレームが画面と違う絵になります。最後に実行したタグ: %s", m_lastTagRun.c_str());
    });
}

void CVelmora::MakeSoundManagers() {
    m_musicManager = std::make_shared<CSoundManager>(m_soundPlayerFactory, m_soundLoaders);
    m_soundEffectManager = std::make_shared<CSoundManager>(m_soundPlayerFactory, m_soundLoaders);
}

// The end of the engine, in this order: the scripts; the outside debugger
// hears of it; then every tween goes, while all it may reach is whole: the
// registry outlives the engine, and its functions hold the stage, layers,
// sound channels and this object, which point in turn at the game window.
// The members go last, the last made first (Lua's state lets go of this
// engine before its finalizers run).
CVelmora::~CVelmora() {
    m_scripts.clear();
    if (m_debuggerLink) (void)m_debuggerLink->Send("EXIT", 5);
    ClearGlobalTweens();
}

CVelmora::SavedState CVelmora::GetSavedState() {
    return SavedState{
        m_autoModeAllowed, m_autoMode, m_autoModeIcons, m_autoModeStopByClick, m_autoModeStopByStop,
        m_autoModeSyncSounds, m_skipAllowed, m_commandSkip, m_controlSkip, m_unreadSkipAllowed,
        m_alreadyReadTracking, m_alreadyRead,
        m_caret, m_callStack, m_macroFiles, m_rightClickAllowed, m_rightClickFile, m_inRightClick,
        m_rightClickDepth, m_autosaveMode, m_debugMode, m_debugLevel, m_avoidPicture, m_avoidWindowButtonMode,
        m_messageLayer, m_messageLayerStack, m_defaultFontProperty, m_fontProperties, m_revealTweens,
        m_secondTweens, m_sceneInTweens, m_sceneOutTweens, m_hideAllowed, m_hideLayers, m_backLogLayer,
        m_backLogFlags, m_backLogAllowed, m_backLogHideLayers, m_backLogIcons, m_glyphs, m_mouseAutoHideDelay,
        m_pushEvents, m_keyRepeatEvents, m_modeEvents, m_windowButtonEvents, m_windowButtonEvent,
        m_screenDirectionEvent,
        m_caption, m_keyConfig, *m_variables, m_backLog,
    };
}

void CVelmora::ForgetScript(const std::string& name) {
    m_scripts.erase(name);
    m_labels.erase(name);
}

void CVelmora::SetHookName(LuaHook hook, const std::string& name) {
    m_hookNames[static_cast<size_t>(hook)] = name;
}

}  // namespace velmora
