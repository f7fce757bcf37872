// The saved form of one reveal-tween description: tagged fields inside the
// element's scope, or the same values in sequence when untagged. Older saves
// stored the displacement as an integer in the property's own unit.
#include <cstdint>

#include "resources/serializer.h"
#include "save/save_data.h"
#include "text/text_layer.h"

namespace velmora {

namespace {

enum : uint32_t {
    kFieldOut = 1, kFieldYoyo = 2, kFieldDiff = 3, kFieldEase = 4, kFieldParam = 5,
    kFieldDelay = 6, kFieldTime = 7, kFieldEntire = 8, kFieldRandomDelay = 9, kFieldMarker = 10,
};
constexpr int32_t kFloatDiff = 1;  // the marker: the displacement is a float

CTextLayer::CTweenInfo* TweenInfoOf(boost::any& payload) {
    CTextLayer::CTweenInfo* const* info = boost::any_cast<CTextLayer::CTweenInfo*>(&payload);
    return info ? *info : nullptr;
}

// An older save's integer displacement by the property it moves: alpha as
// 0..255, the scales as 16.16 fixed point cut to two decimals (negative ones
// too, so -0.5 stays -0.5), anything else as it is.
float OldDiff(int32_t param, int32_t value) {
    switch (param) {
    case 2: return static_cast<float>(value / 255.0);
    case 3:
    case 4: {
        const int64_t hundredths = 100 * static_cast<int64_t>(value);
        const int64_t floored = hundredths >= 0 ? hundredths / 65536 : -((-hundredths + 65535) / 65536);
        return static_cast<float>(static_cast<double>(floored) / 100.0);
    }
    default: return static_cast<float>(value);
    }
}

}  // namespace

bool CSaveData::CTweenInfoSerializer::Write(CSerializer& serializer, boost::any payload) {
    const CTextLayer::CTweenInfo* info = TweenInfoOf(payload);
    if (!info) return false;
    serializer.WriteInt32(kFloatDiff, kFieldMarker);
    serializer.WriteInt32(info->param, kFieldParam);
    serializer.WriteBool(info->entire, kFieldEntire);
    serializer.WriteInt32(info->ease, kFieldEase);
    serializer.WriteFloat(info->diff, kFieldDiff);
    serializer.WriteInt32(info->time, kFieldTime);
    serializer.WriteInt32(info->delay, kFieldDelay);
    serializer.WriteBool(info->randomdelay, kFieldRandomDelay);
    serializer.WriteInt32(info->yoyo, kFieldYoyo);
    serializer.WriteBool(info->out, kFieldOut);
    return true;
}

bool CSaveData::CTweenInfoSerializer::Read(CSerializer& serializer, boost::any payload) {
    CTextLayer::CTweenInfo* info = TweenInfoOf(payload);
    if (!info) return false;
    int32_t marker = 0;
    serializer.ReadInt32(marker, kFieldMarker);
    serializer.ReadInt32(info->param, kFieldParam);
    serializer.ReadBool(info->entire, kFieldEntire);
    serializer.ReadInt32(info->ease, kFieldEase);
    if (marker != 0) {
        serializer.ReadFloat(info->diff, kFieldDiff);
    } else {
        int32_t value = 0;
        serializer.ReadInt32(value, kFieldDiff);
        info->diff = OldDiff(info->param, value);
    }
    serializer.ReadInt32(info->time, kFieldTime);
    serializer.ReadInt32(info->delay, kFieldDelay);
    serializer.ReadBool(info->randomdelay, kFieldRandomDelay);
    serializer.ReadInt32(info->yoyo, kFieldYoyo);
    serializer.ReadBool(info->out, kFieldOut);
    return true;
}

}  // namespace velmora
