// The back-log's saved form: its pages with their extents and annotations,
// their font and tag lists, and the four page-turn tween lists.
#include <algorithm>
#include <cmath>
#include <utility>

#include "resources/serializer.h"
#include "text/back_log.h"

namespace velmora {
namespace {

enum : uint32_t { kFieldFonts = 1, kFieldTags = 2, kFieldFirstTweens = 3, kFieldPages = 7 };
enum : uint32_t { kPageLeft = 0, kPageTop = 1, kPageRight = 2, kPageBottom = 3, kPageAnnotation = 4 };
constexpr float kExtentLimit = 1.0e6f;  // far beyond any screen, yet safe to place and draw

// A saved extent as the scroll view can place it: a damaged save's NaN is 0, a huge value is bounded.
float SaneExtent(float value) { return std::isfinite(value) ? std::clamp(value, -kExtentLimit, kExtentLimit) : 0.0f; }

// A count, then each list in the form each gives it; reading replaces lists only when the field is there.
template <typename TList, typename TEach>
void ListOfLists(CSerializer& s, std::deque<TList>& lists, uint32_t id, TEach each) {
    if (!s.IsReading()) {
        s.MarkField(id, false);
        s.WriteUInt32(static_cast<uint32_t>(lists.size()));
        for (TList& list : lists) each(list);
        return;
    }
    if (s.SeekField(id, false)) return;
    uint32_t count = 0;
    s.ReadUInt32(count);
    lists.clear();
    for (count = s.ClampCount(count, 4); count > 0; --count) {  // each list has its count at least
        TList list;
        each(list);
        lists.push_back(std::move(list));
    }
}

}  // namespace

void CBackLog::CPage::Serialize(CSerializer& s) const {
    s.WriteFloat(left, kPageLeft);
    s.WriteFloat(top, kPageTop);
    s.WriteFloat(right, kPageRight);
    s.WriteFloat(bottom, kPageBottom);
    s.WriteString(annotation, kPageAnnotation);
}

void CBackLog::CPage::Deserialize(CSerializer& s) {
    s.ReadFloat(left, kPageLeft);
    s.ReadFloat(top, kPageTop);
    s.ReadFloat(right, kPageRight);
    s.ReadFloat(bottom, kPageBottom);
    s.ReadString(annotation, kPageAnnotation);
    for (float* extent : {&left, &top, &right, &bottom}) *extent = SaneExtent(*extent);
}

// The list writers take their containers by reference for both directions; writing changes nothing.
void CBackLog::Serialize(CSerializer& s) const { const_cast<CBackLog*>(this)->Exchange(s); }

void CBackLog::Deserialize(CSerializer& s) {
    Exchange(s);
    m_pageFonts.resize(m_pages.size());
    m_pageTags.resize(m_pages.size());
}

void CBackLog::Exchange(CSerializer& s) {
    s.SerializeBlockList(m_pages, kFieldPages);
    ListOfLists(s, m_pageFonts, kFieldFonts, [&s](FontList& fonts) { s.SerializeBlockList(fonts, 0); });
    ListOfLists(s, m_pageTags, kFieldTags, [&s](TagList& tags) { s.SerializeBlockList(tags, 0); });
    for (uint32_t i = 0; i < m_tweens.size(); ++i)
        s.SerializeExtensionList(m_tweens[i], kFieldFirstTweens + i, kSavedTweenInfoDefault);
}

}  // namespace velmora
