// Display objects: a node with a position, anchor, scale, rotation, mirroring,
// opacity and visibility, its world matrix, its change bits and the update and
// draw passes that every layer class runs.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "display/matrix_2d.h"
#include "resources/geometry.h"

namespace velmora {

// Change bits, shared by every display class. A bit stays pending until a pass
// has taken the change into account.
enum : uint32_t {
    kChangeTransform = 0x01,
    kChangeAlpha = 0x02,
    kChangeContent = 0x04,  // content or shape
    kChangeVisibility = 0x08,
    kChangeLayerMode = 0x10,
    kChangeColorKey = 0x20,
};

// Every display class has this as a virtual base, so a layer reached through
// several bases is one display object.
class IDisplayObject {
public:
    virtual ~IDisplayObject() = default;
    // Deep copies the properties; otherwise the clone has the defaults.
    virtual std::unique_ptr<IDisplayObject> Clone(bool deep) = 0;
    virtual void Update(const CMatrix2D& parent, float parentAlpha) = 0;
    virtual void Render(const CMatrix2D& parent, float parentAlpha) = 0;

    virtual float GetX() = 0;
    virtual float GetY() = 0;
    virtual float GetRight() = 0;
    virtual float GetBottom() = 0;
    virtual float GetWidth() = 0;
    virtual float GetHeight() = 0;
    virtual float GetAlpha() = 0;
    virtual float GetAnchorX() = 0;
    virtual float GetAnchorY() = 0;
    virtual float GetScaleX() = 0;
    virtual float GetScaleY() = 0;
    virtual float GetRotate() = 0;
    virtual bool GetReverseX() = 0;
    virtual bool GetReverseY() = 0;
    virtual bool GetVisible() = 0;
    virtual uint32_t GetChangeFlags() = 0;

    virtual void SetX(float value) = 0;
    virtual void SetY(float value) = 0;
    virtual void SetAlpha(float value) = 0;        // 0..1
    virtual void SetAnchorX(float value) = 0;
    virtual void SetAnchorY(float value) = 0;
    virtual void SetScaleX(float value) = 0;       // a factor
    virtual void SetScaleY(float value) = 0;
    virtual void SetRotate(float degrees) = 0;
    virtual void SetReverseX(bool value) = 0;
    virtual void SetReverseY(bool value) = 0;
    virtual void SetVisible(bool value) = 0;
    virtual void AddChangeFlags(uint32_t bits) = 0;

    // Extend bounds by the transformed corners, or append the transformed
    // outline; m already holds the local transform when localApplied is set.
    virtual void UnionTransformedBounds(FloatRect& bounds, const CMatrix2D& m, bool localApplied) = 0;
    virtual void AppendTransformedQuad(std::vector<FloatPolygon>& polygons, const CMatrix2D& m,
                                       bool localApplied) = 0;
    virtual void ClearChangeFlags() = 0;  // drops the bits the passes consumed
};

// Whether a draw pass that reaches the object draws what it holds: it is
// shown, not fully transparent and not scaled to nothing. The changes of
// what an object holds count only while this is true.
bool ShowsContent(IDisplayObject& object);

class CDisplayObject : public virtual IDisplayObject {
public:
    CDisplayObject() = default;
    ~CDisplayObject() override = default;

    std::unique_ptr<IDisplayObject> Clone(bool deep) override;
    void Update(const CMatrix2D& parent, float parentAlpha) override { Process(parent, parentAlpha, false); }
    void Render(const CMatrix2D& parent, float parentAlpha) override { Process(parent, parentAlpha, true); }

    float GetX() override { return m_x; }
    float GetY() override { return m_y; }
    float GetRight() override { return 0.0f; }  // a plain object has no extent
    float GetBottom() override { return 0.0f; }
    float GetWidth() override { return 0.0f; }
    float GetHeight() override { return 0.0f; }
    float GetAlpha() override { return m_alpha; }
    float GetAnchorX() override { return m_anchorX; }
    float GetAnchorY() override { return m_anchorY; }
    float GetScaleX() override { return m_scaleX; }
    float GetScaleY() override { return m_scaleY; }
    float GetRotate() override { return m_rotate; }
    bool GetReverseX() override { return m_reverseX; }
    bool GetReverseY() override { return m_reverseY; }
    bool GetVisible() override { return m_visible; }
    // The pending changes that the screen can show: a hidden object shows
    // only its hiding, a fully transparent one no change of content.
    uint32_t GetChangeFlags() override;

    void SetX(float value) override { SetProperty(m_x, value, kChangeTransform); }
    void SetY(float value) override { SetProperty(m_y, value, kChangeTransform); }
    void SetAlpha(float value) override { SetProperty(m_alpha, value, kChangeAlpha); }
    void SetAnchorX(float value) override { SetProperty(m_anchorX, value, kChangeTransform); }
    void SetAnchorY(float value) override { SetProperty(m_anchorY, value, kChangeTransform); }
    void SetScaleX(float value) override { SetProperty(m_scaleX, value, kChangeTransform | kChangeContent); }
    void SetScaleY(float value) override { SetProperty(m_scaleY, value, kChangeTransform | kChangeContent); }
    void SetRotate(float degrees) override;
    void SetReverseX(bool value) override { SetProperty(m_reverseX, value, kChangeTransform | kChangeContent); }
    void SetReverseY(bool value) override { SetProperty(m_reverseY, value, kChangeTransform | kChangeContent); }
    void SetVisible(bool value) override { SetProperty(m_visible, value, kChangeVisibility); }
    void AddChangeFlags(uint32_t bits) override { m_changeBits |= bits; }

    void UnionTransformedBounds(FloatRect& bounds, const CMatrix2D& m, bool localApplied) override;
    void AppendTransformedQuad(std::vector<FloatPolygon>& polygons, const CMatrix2D& m, bool localApplied) override;
    void ClearChangeFlags() override;

    virtual void ApplyLocalTransform(CMatrix2D& m);  // multiplies the local transform into m
    // The pass behind Update (draw false) and Render (draw true).
    virtual void Process(const CMatrix2D& parent, float parentAlpha, bool draw);
    virtual void UpdateWorldMatrix();
    virtual void OnUpdate(const CMatrix2D& world, float alpha, uint32_t bits) {}  // the object's update work
    virtual void Draw(const CMatrix2D& world, float alpha, uint32_t bits) {}      // the object's drawing

protected:
    // CopyFrom copies every field, the bit words and both matrices included.
    CDisplayObject(const CDisplayObject&) = default;
    CDisplayObject& operator=(const CDisplayObject&) = default;
    void CopyFrom(const CDisplayObject& other) { *this = other; }

    const CMatrix2D& GetWorldMatrix() const { return m_worldMatrix; }
    uint32_t GetPendingChangeBits() const { return m_changeBits; }  // without the hidden and zero-alpha rules
    // m with the local transform multiplied in, unless it already holds it.
    CMatrix2D WithLocalTransform(const CMatrix2D& m, bool localApplied);
    void SetDrawMaskAlways(uint32_t bits) { m_drawMaskAlways = bits; }
    // Bits the object's own drawing took care of, dropped at the next ClearChangeFlags.
    void ConsumeChangeFlags(uint32_t bits) { m_consumedBits |= bits; }

private:
    // The comparison is false for NaN, so a NaN is always stored and raises its bits.
    template <typename T>
    void SetProperty(T& field, T value, uint32_t bits) {
        if (field == value) return;
        field = value;
        m_changeBits |= bits;
    }

    float m_x = 0.0f, m_y = 0.0f;     // origin in the parent's space
    float m_alpha = 1.0f;
    float m_anchorX = 0.0f, m_anchorY = 0.0f;  // pivot of rotation, scaling and mirroring
    float m_scaleX = 1.0f, m_scaleY = 1.0f;
    float m_rotate = 0.0f;            // degrees, within (-360, 360)
    bool m_reverseX = false, m_reverseY = false;
    bool m_visible = true;
    uint32_t m_changeBits = kChangeTransform | kChangeContent;
    uint32_t m_drawMask = kChangeContent;       // consumed by a pass that really drew
    uint32_t m_drawMaskAlways = kChangeAlpha;   // consumed by every pass that reaches a visible object
    uint32_t m_consumedBits = 0;      // consumed since the last ClearChangeFlags
    CMatrix2D m_worldMatrix;          // parent matrix × local transform
    CMatrix2D m_parentMatrix;         // the parent matrix seen by the last pass
};

}  // namespace velmora
