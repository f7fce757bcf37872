// The per-frame update: tweens, input, the stage, sound and debugging
// services, the frame hook, volumes and the mode keys, then the run-state
// machine with the script steps and the player's requests.
#include "display/tween_registry.h"
#include "stage/stage.h"
#include "lua/lua.h"
#include "net/process_communication.h"
#include "platform/cursor.h"
#include "platform/termination_signals.h"
#include "platform/message_queue.h"
#include "resources/clock.h"
#include "resources/serializer.h"
#include "save/save_data.h"
#include "engine/velmora.h"
#include "script/velmora_variables.h"
#include "shell/velmora_input.h"
#include "shell/velmora_key_config.h"
#include "shell/velmora_touch.h"
#include "sound/sound_manager.h"
#include "text/back_log.h"

namespace velmora {

namespace {
constexpr int kDebugReloadKey = 0x74;  // F5
constexpr uint32_t kBusyCheckInterval = 1000;  // ms of tags without a wait between two looks for a close
}  // namespace

void CVelmora::CallHook(LuaHook hook, const char* failureFormat) {
    std::string& name = m_hookNames[static_cast<size_t>(hook)];
    if (name.empty() || !m_lua->CallFunction(name, {})) return;
    Log(1, failureFormat, name.c_str(), m_lua->m_response.c_str());
    name.clear();  // a failing hook is not called again
}

void CVelmora::CountFrame(uint32_t now) {
    ++m_frameCount;
    m_frameTime = now;
}

bool CVelmora::IsSkipping() const {
    return (m_skipAllowed && (m_commandSkip || m_controlSkip)) || m_debugSkipTarget != 0;
}

void CVelmora::Update(uint32_t now) {
    CountFrame(now);
    LogPackRefusals();  // of files opened since the last tag, by Lua or the picture loader
    UpdateTweens(now);
    if (m_caret.m_status != kStateDialog) {  // the dialog has the keys
        m_touch->Update();  // a long press reaches the input in this frame
        m_input->Update(now);
    }
    UpdateTextInput();  // before the stage's pass, which then sees a blink
    UpdateStage();
    m_clickEvent = m_rolloverEvent = false;
    RefillSound();
    if (m_debugMode == 2 && m_debuggerLink) {
        if (!m_debuggerText.empty()) {
            (void)m_debuggerLink->Send(m_debuggerText.c_str(), static_cast<uint32_t>(m_debuggerText.size() + 1));
            m_debuggerText.clear();  // a busy link queues it; a broken one loses it
        }
        (void)m_debuggerLink->Poll();
    }
    PollDebugServer();
    std::vector<std::function<void()>> tasks;
    tasks.swap(m_postedTasks);
    for (auto& task : tasks) task();
    CallHook(LuaHook::kOnEnterFrame, "[Lua] onEnterFrame %s: %s");
    ApplyVolumes();
    if (m_mouseAutoHideDelay != 0 && m_lastMouseMove != 0 && m_mouseAutoHideDelay <= now - m_lastMouseMove) {
        while (platform::ShowCursor(false) >= 0) {}
        m_lastMouseMove = 0;
    }
    if (HandleModeKeys()) return;
    RunStateMachine(now);
}

void CVelmora::ApplyVolumes() {
    if (m_musicManager) m_musicManager->SetVolume(m_variables->GetInt("s.bgmvol"));
    if (!m_soundEffectManager) return;
    m_soundEffectManager->SetVolume(m_variables->GetInt("s.sevol"));
    for (auto entry = m_soundEffectIds.begin(); entry != m_soundEffectIds.end();) {
        const auto& [id, channel] = *entry;
        if (!m_soundEffectManager->HasChannel(channel) || m_soundEffectManager->IsPlaying(channel) == 0) {
            entry = m_soundEffectIds.erase(entry);  // the effect is over: its id is free
            continue;
        }
        const std::string gain = "s.segain." + id;
        if (m_variables->Find(gain)) {
            const int32_t value = m_variables->GetInt(gain);
            if (value != m_soundEffectManager->GetKeyedVolume(channel, 1))
                m_soundEffectManager->FadeVolume(channel, 1, value, 0);
        }
        ++entry;
    }
}

bool CVelmora::HandleModeKeys() {
    CVelmoraKeyConfig& keys = *m_keyConfig;
    if (m_autoMode && keys.IsActionClicked(m_autoModeStopByClick ? CVelmoraKeyConfig::kAutoModeOffByClick
                                                                 : CVelmoraKeyConfig::kAutoModeOff)) {
        SetAutoMode(false, false);
        return true;
    }
    if (m_commandSkip && keys.IsActionClicked(CVelmoraKeyConfig::kSkipOff)) {
        SetCommandSkip(false, false);
        return true;
    }
    const bool controlSkipHeld = keys.IsActionDown(CVelmoraKeyConfig::kControlSkip);
    if (m_controlSkip != controlSkipHeld) SetControlSkip(controlSkipHeld);
    if (m_avoidPicture.empty()) return false;
    if (m_avoid) {
        // Nothing of the game runs behind the avoid screen.
        if (keys.IsActionClicked(CVelmoraKeyConfig::kAvoidOff)) SetAvoid(false);
        return true;
    }
    if (!keys.IsActionClicked(CVelmoraKeyConfig::kAvoidOn)) return false;
    SetAvoid(true);
    return true;
}

bool CVelmora::IsCloseWaiting(uint32_t& lastLook) const {
    if (platform::IsTerminationRequested()) return true;  // a flag: no need to wait for the next look
    const uint32_t tick = GetTickMilliseconds();
    if (tick - lastLook < kBusyCheckInterval) return false;
    lastLook = tick;
    return platform::IsClosePending();
}

void CVelmora::RunStateMachine(uint32_t now) {
    bool again = false;
    uint32_t lastLook = GetTickMilliseconds();
    for (;;) {
        const STATUS status = m_caret.m_status;
        if (status == kStateQuit) return;  // the main window closes the game
        // A load waiting for the game's scripts holds the script where it stands.
        if (!m_loadAfterScripts.GetName().empty()) {
            if (TestScriptsForLoad() == Flow::kEndFrame) return;
            continue;
        }
        // A debug skip runs on in the same frame, but only through the
        // states it ends itself: the others would hold the frame for ever.
        const bool skipResolves = status == kStateRun || status == kStateClickWait || status == kStateStopped ||
                                  status == kStateWait;
        if (again && (m_debugSkipTarget == 0 || !skipResolves)) return;
        Flow flow = Flow::kNext;
        switch (status) {
        case kStateRun:
            // A script that never waits must not keep the player from closing the
            // window: the frame ends here, as at a wait, and goes on in the next.
            if (IsCloseWaiting(lastLook)) return;
            flow = ScriptStep(again);
            break;
        case kStateClickWait:
        case kStateStopped:
        case kStateWait:
            if (m_debugSkipTarget != 0) {
                if (m_caret.m_index >= m_debugSkipTarget || status == kStateStopped) {
                    EndDebugSkip();
                    return;
                }
                if (status == kStateWait) {
                    SetState(kStateRun);
                    continue;
                }
            }
            if (status != kStateWait) flow = HandleRequests(again);
            if (flow == Flow::kNext) flow = TestWait(now);
            break;
        case kStateTransition: flow = TestTransition(); break;
        case kStateHidden: flow = TestHidden(); break;
        case kStateBackLog: flow = TestBackLog(); break;
        case kStateVideo: flow = TestVideo(); break;
        case kStateHttp: flow = TestHttp(); break;
        case kStateDialog: flow = TestDialog(); break;
        default:
            // 10 to 13 end by their own callbacks; Lua's values above 14 hold the script too.
            again = true;
            break;
        }
        if (flow == Flow::kEndFrame) return;
    }
}

CVelmora::Flow CVelmora::ScriptStep(bool& again) {
    // A tag that asked for a script whose read stopped, since the game is
    // ending, is not spent: the position stays on it (unless the tag moved
    // it first), so the close's save resumes at it and a load runs it again.
    // The frame ends there, and the close comes at its end.
    std::string file;  // where the position stands once the tag is taken
    size_t depth = 0;
    const auto taken = [&] {
        file = m_caret.m_file;
        depth = m_callStack.size();
        m_readStopped = false;
    };
    const auto standsStill = [&](int32_t index) {
        return m_readStopped && m_caret.m_file == file && m_caret.m_index == index && m_callStack.size() == depth;
    };
    if (!m_caret.m_pendingTags.empty()) {
        CScriptBlock tag = std::move(m_caret.m_pendingTags.front());
        m_caret.m_pendingTags.pop_front();
        const bool loaded = m_caret.m_loadedTags > 0;
        if (loaded) --m_caret.m_loadedTags;
        const int32_t index = m_caret.m_index;
        taken();
        m_runningLoadedTag = loaded;
        ExecuteTag(tag, false);  // a copy: the tag may stay to run
        m_runningLoadedTag = false;
        if (standsStill(index)) {
            m_caret.m_pendingTags.push_front(std::move(tag));
            if (loaded) ++m_caret.m_loadedTags;
            return Flow::kEndFrame;
        }
    } else {
        const auto script = m_scripts.find(m_caret.m_file);
        const size_t count = script == m_scripts.end() ? 0 : script->second.size();
        // A negative index (from a compiled file, a save or Lua) is past the end too.
        if (m_caret.m_index < 0 || static_cast<size_t>(m_caret.m_index) >= count) {
            if (!Return()) return Flow::kLoop;
            EndScript();  // the end of the outermost file
            return Flow::kEndFrame;
        }
        if (m_alreadyReadTracking && script->second[static_cast<size_t>(m_caret.m_index)]->GetName() != "alreadyread") {
            if (m_alreadyRead[m_caret.m_file].count(m_caret.m_index)) {
                if (!m_alreadyReadStatus) m_variables->SetInt("s.status.alreadyread", 1);
                m_alreadyReadStatus = true;
            } else {
                if (!m_unreadSkipAllowed) SetCommandSkip(false, false);  // unread text is not skipped
                if (m_caret.m_file.empty()) return Flow::kLoop;  // the skip-out event moved into a handler
                m_alreadyRead[m_caret.m_file].insert(m_caret.m_index);
                if (m_alreadyReadStatus) m_variables->SetInt("s.status.alreadyread", 0);
                m_alreadyReadStatus = false;
            }
        }
        // The skip-out event may have moved the position: run the block it points at now.
        const auto moved = m_scripts.find(m_caret.m_file);
        if (moved == m_scripts.end() || m_caret.m_index < 0 ||
            static_cast<size_t>(m_caret.m_index) >= moved->second.size())
            return Flow::kLoop;
        CScriptBlock copy = *moved->second[static_cast<size_t>(m_caret.m_index)];
        const int32_t index = m_caret.m_index++;
        taken();
        ExecuteTag(std::move(copy), false);
        if (standsStill(index + 1)) {
            m_caret.m_index = index;
            return Flow::kEndFrame;
        }
    }
    if (m_caret.m_status == kStateQuit) return Flow::kEndFrame;
    if (m_caret.m_status != kStateRun) again = true;
    return Flow::kLoop;
}

CVelmora::Flow CVelmora::HandleRequests(bool& again) {
    for (const auto& [code, block] : m_pushEvents) {
        if (m_input->IsClicked(code) && !DispatchEvent(block)) return Flow::kEndFrame;
    }
    for (const auto& [code, block] : m_keyRepeatEvents) {
        if (m_input->IsTriggered(code) && !DispatchEvent(block)) return Flow::kEndFrame;
    }
    if (m_screenDirection != m_previousScreenDirection) {
        m_variables->SetInt("s.status.screendirection", m_screenDirection);
        m_variables->SetInt("s.status.screendirectionprevious", m_previousScreenDirection);
        m_previousScreenDirection = m_screenDirection;
        if (!DispatchEvent(m_screenDirectionEvent)) return Flow::kLoop;
    }
    CVelmoraKeyConfig& keys = *m_keyConfig;
    if (!m_inRightClick) {
        if ((m_rightClickAllowed && keys.IsActionClicked(CVelmoraKeyConfig::kRightClick)) || m_rightClickRequest) {
            m_rightClickRequest = false;
            // A script that cannot be called leaves the game where it was.
            if (m_caret.m_file != m_rightClickFile && !Call(m_rightClickFile, "")) {
                m_inRightClick = true;
                m_rightClickDepth = 0;
                return Flow::kLoop;
            }
        }
    } else if (keys.IsActionClicked(CVelmoraKeyConfig::kLeaveRightClick) || m_rightClickRequest) {
        m_rightClickRequest = false;
        // Out of every call made inside it; an emptied stack ends the returns.
        while (m_rightClickDepth > 0 && !Return()) {}
        (void)Jump(m_rightClickFile, "leave");
        return Flow::kLoop;
    }
    if (!m_inRightClick) {
        if ((m_hideAllowed && keys.IsActionClicked(CVelmoraKeyConfig::kHideMessage)) || m_hideRequest)
            return HideMessageWindow(again);
        if ((m_backLogAllowed && keys.IsActionClicked(CVelmoraKeyConfig::kOpenBackLog)) || m_backLogRequest)
            return OpenBackLog(again);
    }
    if (keys.IsActionClicked(CVelmoraKeyConfig::kAutoModeOn)) {
        SetAutoMode(true, false);
        again = true;
        return Flow::kLoop;
    }
    if (keys.IsActionClicked(CVelmoraKeyConfig::kSkipOn)) {
        SetCommandSkip(true, false);
        again = true;
        return Flow::kLoop;
    }
    if (m_debugMode != 0 && m_input->IsClicked(kDebugReloadKey)) DebugReload(true);
    return Flow::kNext;
}

void CVelmora::EndDebugSkip() {
    m_debugSkipTarget = 0;
    // The scene is rebuilt as a load rebuilds it, from the state written in memory.
    CSerializer state;
    state.SetUntagged(true);
    if (!m_saveData->WriteState(state, true)) {
        state.Finish();
        state.Attach(state.GetStream()->Flatten());
        (void)m_saveData->ReadState(state, kSaveFileVersion, nullptr, false);
    }
    // The rebuilt scene stands on the back pages, and the flips the skip
    // passed over did nothing: it comes to the screen at once, as after a load.
    m_stage->Invalidate();
    CallHook(LuaHook::kOnDebugSkipOut, "[Lua] luaOnDebugSkipOut %s: %s");
}

}  // namespace velmora
