// Layer tweens: "lytween" animates one property of a layer, the root or a
// message layer; "lytweendel" finishes them; "tweenset" and "/tweenset" queue
// the tweens between them to run one after another.
#include <algorithm>
#include <memory>
#include <set>

#include "display/easing.h"
#include "display/tween.h"
#include "display/tween_queue.h"
#include "display/tween_registry.h"
#include "stage/stage.h"
#include "graphics/velmora_layer.h"
#include "save/save_data.h"
#include "engine/velmora.h"
#include "engine/tags/layer_lookup.h"
#include "engine/tags/tag_attributes.h"
#include "engine/tags/tag_table.h"
#include "text/text_layer.h"

namespace velmora {

namespace {
const TagEntry kTweenTags[] = {
    {"lytween", &CVelmora::TagLytween,
     "id param from to time msec ease delay loop repeat yoyo loopdelay sync:switch delete:switch file label call:switch "
     "handler"},
    {"lytweendel", &CVelmora::TagLytweendel, "id"},
    {"tweenset", &CVelmora::TagTweenset, ""},
    {"/tweenset", &CVelmora::TagEndTweenset, ""},
};

// What "param" names: the setter and the divisor from script units.
struct SProperty {
    const char* name;
    void (IDisplayObject::*setter)(float);
    double divisor;
};
const SProperty kProperties[] = {
    {"left", &IDisplayObject::SetX, 1},         {"top", &IDisplayObject::SetY, 1},
    {"alpha", &IDisplayObject::SetAlpha, 255},  {"xscale", &IDisplayObject::SetScaleX, 100},
    {"yscale", &IDisplayObject::SetScaleY, 100}, {"rotate", &IDisplayObject::SetRotate, 1},
};

const SProperty* FindProperty(const std::string& name) {
    const auto found = std::find_if(std::begin(kProperties), std::end(kProperties),
                                    [&](const SProperty& property) { return name == property.name; });
    return found == std::end(kProperties) ? nullptr : found;
}

bool IsOn(CScriptBlock& tag, const char* key) { return HasAttribute(tag, key) && ReadBool(tag, key); }
}  // namespace

TagTable TweenTags() { return kTweenTags; }

void CVelmora::TagLytween(CScriptBlock& tag, bool replay) {
    const std::string id = ReadAttribute(tag, "id");
    const std::shared_ptr<CVelmoraLayer> node = FindLayerOrRoot(*m_stage, id);
    std::shared_ptr<IDisplayObject> target = node;
    if (!target) target = FindMessageLayer(*m_stage, id);
    if (!target) return ReportScriptError(1, tag, kLayerNotFound);
    const int ease = HasAttribute(tag, "ease") ? std::max(kEaseLinear, FindEaseType(ReadAttribute(tag, "ease"))) : 0;
    const double from = ReadFloat(tag, "from");
    const double to = ReadFloat(tag, "to");
    const int32_t delay = HasAttribute(tag, "delay") ? ReadInteger(tag, "delay") : 0;
    int32_t time = 0;
    if (HasAttribute(tag, "time")) {
        time = ReadInteger(tag, "time");
    } else if (HasAttribute(tag, "msec")) {
        time = ReadInteger(tag, "msec");
    }
    const std::string param = ReadAttribute(tag, "param");
    const SProperty* property = FindProperty(param);
    if (!property) return;

    // The tween must not keep a deleted layer alive; the layer stops its tweens when it goes.
    const std::weak_ptr<IDisplayObject> weak = target;
    const auto set = [weak, setter = property->setter](float value) {
        if (const auto object = weak.lock()) ((*object).*setter)(value);
    };
    const auto start = static_cast<float>(from / property->divisor);
    auto tween = std::make_unique<TTween<float>>(set, start, static_cast<float>(to / property->divisor), time, delay);
    if (!m_tweenSet) set(start);  // in a set the start value waits for the tween's turn
    if (ease != kEaseLinear) tween->SetEaseType(ease);
    const bool remove = IsOn(tag, "delete");
    int32_t repeat = 0;
    int32_t yoyo = 0;
    if (HasAttribute(tag, "loop")) {
        repeat = ReadInteger(tag, "loop");
    } else if (HasAttribute(tag, "repeat")) {
        repeat = ReadInteger(tag, "repeat");
    } else if (HasAttribute(tag, "yoyo")) {
        yoyo = ReadInteger(tag, "yoyo");
    }
    tween->SetRepeat(repeat);
    tween->SetYoyo(yoyo);
    if (HasAttribute(tag, "loopdelay")) tween->SetLoopDelay(static_cast<uint32_t>(ReadInteger(tag, "loopdelay")));

    const bool sync = IsOn(tag, "sync");
    if (sync) {
        // A replayed tween must not end the wait that the load restored.
        if (!replay) {
            tween->SetOnFinish([this] {
                (void)m_caret.SetStatus(kStateRun);
                m_caret.m_tween = 0;
            });
        }
    } else if (remove) {
        tween->SetOnFinish([this, copy = tag, replay]() mutable { (void)RemoveLayerAt(copy, replay); });
    } else if (HasAttribute(tag, "file") || HasAttribute(tag, "label") || HasAttribute(tag, "handler")) {
        tween->SetOnFinish([this, copy = tag] { RaiseEvent(ILayer::kEventClick, true, copy); });
    }

    if (m_tweenSet) {
        m_tweenSet->Push(std::move(tween));
        m_tweenSetLayers.insert(id);
        // The script waits once the set's queue runs: "/tweenset" must still be reached.
        if (sync) m_tweenSetSync = true;
    } else {
        const uint32_t number = RegisterTween(std::move(tween));
        if (node) {
            node->AddTween(number);
        } else {
            m_stage->GetTextLayerTweens()[id.substr(1)].insert(number);
        }
        if (sync) WaitForTween(number);
    }

    if (replay) return;
    if (repeat == -1 || yoyo == -1 || remove) {
        m_saveData->GetLayerTags()[id].push_back(tag);  // a load starts it again
        return;
    }
    // A load puts the property where the tween ends.
    CScriptBlock end("lyprop");
    end.SetAttribute("id", id);
    end.SetAttribute(param, ReadAttribute(tag, repeat == 0 && yoyo % 2 != 0 ? "from" : "to"));
    RecordLayerTag(*m_saveData, end);
}

void CVelmora::TagLytweendel(CScriptBlock& tag, bool replay) {
    const std::string id = ReadAttribute(tag, "id");
    if (const auto node = FindLayerOrRoot(*m_stage, id)) {
        node->FinishTweens();  // node stays alive here even when a finishing tween deletes its layer
    } else if (FindMessageLayer(*m_stage, id)) {
        const auto found = m_stage->GetTextLayerTweens().find(id.substr(1));
        if (found != m_stage->GetTextLayerTweens().end()) {
            const std::set<uint32_t> numbers = found->second;  // an on-finish may change the set
            for (uint32_t number : numbers) FinishTween(number);
        }
    } else {
        ReportScriptError(1, tag, kLayerNotFound);
    }
    if (!replay) m_saveData->RemoveRecordedBlock(id, "lytween", {});
}

void CVelmora::WaitForTween(uint32_t number) {
    SetState(kStateWait);
    if (m_caret.m_status == kStateWait) m_caret.m_tween = number;  // not while a load replays the tag
}

void CVelmora::TagTweenset(CScriptBlock&, bool) {
    if (m_tweenSet) return;  // sets do not nest
    m_tweenSet = std::make_unique<CTweenQueue>();
    m_tweenSetSync = false;
}

void CVelmora::TagEndTweenset(CScriptBlock&, bool) {
    if (!m_tweenSet) return;
    const uint32_t number = RegisterTween(std::move(m_tweenSet));
    for (const std::string& id : m_tweenSetLayers) {
        if (const auto node = FindLayerOrRoot(*m_stage, id)) {
            node->AddTween(number);
        } else if (FindMessageLayer(*m_stage, id)) {
            m_stage->GetTextLayerTweens()[id.substr(1)].insert(number);
        }
    }
    m_tweenSetLayers.clear();
    if (m_tweenSetSync) WaitForTween(number);
}

}  // namespace velmora
