// Image layers: a display object that shows one surface with a clip rectangle,
// a mask, a blend mode, colour filters, a pixel shader and pointer handlers.
// ILayer is what every layer-like class implements; CLayer is the image layer.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "display/display_object.h"

namespace velmora {

class IGraphicsRenderer;
class ISurface;

// Blend modes of a layer.
enum : int { kLayerNormal = 0, kLayerAdd = 1, kLayerMultiply = 2, kLayerColorKey = 3, kLayerScreen = 4 };

class ILayer : public virtual IDisplayObject {
public:
    enum EVENT_TYPE : int { kEventClick, kEventRollover, kEventRollout, kEventDragIn, kEventDrag, kEventDragOut,
                            kEventCount };
    using Handler = std::function<void()>;
    struct ShaderConstant {
        std::string name;
        std::vector<float> values;
        bool operator==(const ShaderConstant& other) const { return name == other.name && values == other.values; }
    };
    using ShaderConstants = std::vector<ShaderConstant>;
    using SurfaceList = std::vector<std::shared_ptr<ISurface>>;

    virtual std::shared_ptr<ISurface> GetSurface() = 0;
    virtual std::shared_ptr<ISurface> GetMask() = 0;
    virtual const FloatRect& GetClipRect() = 0;   // zero width or height: the whole surface
    virtual int GetLayerMode() = 0;
    virtual int GetColorKey() = 0;                // 0xRRGGBB
    virtual bool GetNegative() = 0;
    virtual bool GetGrayscale() = 0;
    virtual uint32_t GetColorMultiply() = 0;      // 0xRRGGBB
    virtual std::string GetShader() = 0;
    virtual ShaderConstants GetShaderConstants() = 0;
    virtual SurfaceList GetShaderTextures() = 0;
    virtual void GetMaskTransition(int& vague, int& step) = 0;
    virtual int GetClickableThreshold() = 0;
    virtual bool GetDraggable() = 0;
    virtual FloatRect GetDragArea() = 0;
    virtual Handler GetHandler(int kind) = 0;     // empty for a kind outside 0..5
    virtual bool IsHandlerEnabled(int kind) = 0;  // false for a kind outside 0..5

    virtual void SetSurface(std::shared_ptr<ISurface> surface) = 0;
    virtual void SetMask(std::shared_ptr<ISurface> mask) = 0;
    virtual void SetClipRect(const FloatRect& rect) = 0;
    virtual void SetLayerMode(int mode) = 0;
    virtual void SetColorKey(int color) = 0;
    virtual void SetNegative(bool value) = 0;
    virtual void SetGrayscale(bool value) = 0;
    virtual void SetColorMultiply(uint32_t color) = 0;
    virtual void SetShader(const std::string& name) = 0;
    virtual void SetShaderConstants(const ShaderConstants& constants) = 0;
    virtual void SetShaderTextures(const SurfaceList& textures) = 0;
    virtual void SetMaskTransition(int vague, int step) = 0;
    virtual void SetClickableThreshold(int threshold) = 0;
    virtual void SetDraggable(bool value) = 0;
    virtual void SetDragArea(const FloatRect& area) = 0;
    virtual void SetHandler(int kind, const Handler& handler) = 0;
    virtual void SetHandlerEnabled(int kind, bool enabled) = 0;
    virtual void BeginDrag() = 0;
};

class CLayer : public ILayer, public CDisplayObject {
public:
    explicit CLayer(std::shared_ptr<IGraphicsRenderer> renderer);
    ~CLayer() override;

    std::unique_ptr<IDisplayObject> Clone(bool deep) override;  // on the same renderer
    // The clip size when the clip is set on that axis, else the surface size; 0 without a surface.
    float GetWidth() override;
    float GetHeight() override;
    float GetRight() override;
    float GetBottom() override;

    std::shared_ptr<ISurface> GetSurface() override { return m_surface; }
    std::shared_ptr<ISurface> GetMask() override { return m_mask; }
    const FloatRect& GetClipRect() override { return m_clipRect; }
    int GetLayerMode() override { return m_layerMode; }
    int GetColorKey() override { return m_colorKey; }
    bool GetNegative() override { return m_negative; }
    bool GetGrayscale() override { return m_grayscale; }
    uint32_t GetColorMultiply() override { return m_colorMultiply; }
    std::string GetShader() override { return m_shader; }
    ShaderConstants GetShaderConstants() override { return m_shaderConstants; }
    SurfaceList GetShaderTextures() override { return m_shaderTextures; }
    void GetMaskTransition(int& vague, int& step) override;
    int GetClickableThreshold() override { return m_clickableThreshold; }
    bool GetDraggable() override { return m_draggable; }
    FloatRect GetDragArea() override { return m_dragArea; }
    Handler GetHandler(int kind) override;
    bool IsHandlerEnabled(int kind) override;

    void SetSurface(std::shared_ptr<ISurface> surface) override;  // drops the mask
    // Accepted only as an 8-bit mask of a 32-bit surface's exact size; empty clears.
    void SetMask(std::shared_ptr<ISurface> mask) override;
    void SetClipRect(const FloatRect& rect) override;
    void SetLayerMode(int mode) override;
    void SetColorKey(int color) override;
    void SetNegative(bool value) override;
    void SetGrayscale(bool value) override;
    void SetColorMultiply(uint32_t color) override;
    void SetShader(const std::string& name) override;
    void SetShaderConstants(const ShaderConstants& constants) override;
    void SetShaderTextures(const SurfaceList& textures) override;
    void SetMaskTransition(int vague, int step) override;
    void SetClickableThreshold(int threshold) override { m_clickableThreshold = threshold; }
    void SetDraggable(bool value) override { m_draggable = value; }
    void SetDragArea(const FloatRect& area) override { m_dragArea = area; }
    void SetHandler(int kind, const Handler& handler) override;
    void SetHandlerEnabled(int kind, bool enabled) override;
    void BeginDrag() override;

    virtual std::shared_ptr<ISurface> GetTransformedSurface() { return m_copy.surface; }
    virtual void SetRolloutHandler(const Handler& handler) { SetHandler(kEventRollout, handler); }
    // Whether the pointer of the current input object is over a pixel of the
    // layer whose alpha reaches the clickable threshold (any pixel with 0).
    virtual bool HitTest();
    // Software drawing: the copy of the surface resampled through the world
    // matrix for the target, and the alpha of a rule-image transition built
    // from the mask (layer_drawing.cpp).
    virtual void BuildTransformedSurface(const CMatrix2D& world, uint32_t bits, bool filter);
    virtual void BuildMaskTransition();
    const IntRect& GetTransformedBounds() const { return m_copy.bounds; }  // where the copy stands

    // Showing a layer that has a rollout handler records whether the pointer
    // is already over it, so that a resting pointer fires no rollover or rollout.
    void SetVisible(bool value) override;
    void UpdateWorldMatrix() override;  // also keeps the inverse
    // Pointer input: click, rollover and rollout once each, and dragging.
    void OnUpdate(const CMatrix2D& world, float alpha, uint32_t bits) override;
    // Blends the transformed copy into the renderer's render target.
    void Draw(const CMatrix2D& world, float alpha, uint32_t bits) override;

protected:
    CLayer(const CLayer&) = default;
    CLayer& operator=(const CLayer&) = default;
    // Copies every field; surfaces, shader textures and handlers are shared.
    void CopyFrom(const CLayer& other) { *this = other; }

    const std::shared_ptr<IGraphicsRenderer>& GetRenderer() const { return m_renderer; }
    // Sets or clears the mask without the software renderer's checks (a renderer's own SetMask checks).
    void StoreMask(std::shared_ptr<ISurface> mask);
    // Sets the image without SetSurface's change bits (a layer that redraws every frame anyway).
    void StoreSurface(std::shared_ptr<ISurface> surface) { m_surface = std::move(surface); }
    const CMatrix2D& GetInverseWorldMatrix() const { return m_inverseWorldMatrix; }

private:
    bool CopyServesMove(const CMatrix2D& world) const;  // the copy, drawn at world's place, is a fresh one
    std::pair<float, float> ShownSize() const;           // of the surface, or of its clip within it
    void DrawCopy(const CMatrix2D& world, float alpha, uint32_t bits);  // the copy, made again when it must be
    static bool IsEventKind(int kind) { return kind >= 0 && kind < kEventCount; }
    bool IsHandlerActive(int kind) const { return m_handlers[kind] && m_handlerEnabled[kind]; }
    // Runs a copy: the handler may replace itself, or change this layer and the tree.
    void CallHandler(int kind);
    bool IsDragging() const;
    void MoveWithPointer(const FloatPoint& pointer);
    // Raises bits when the stored value changes.
    template <typename T>
    void SetLayerProperty(T& field, const T& value, uint32_t bits) {
        if (field == value) return;
        field = value;
        AddChangeFlags(bits);
    }

    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<ISurface> m_surface;
    std::shared_ptr<ISurface> m_mask;              // 8-bit values that multiply the image's alpha
    std::shared_ptr<ISurface> m_maskTransitionSurface;  // the mask turned into a transition's alpha
    FloatRect m_clipRect;                          // the part of the surface shown
    int m_layerMode = kLayerNormal;
    int m_colorKey = 0;                            // transparent colour in mode 3
    bool m_negative = false;
    bool m_grayscale = false;
    uint32_t m_colorMultiply = 0xFFFFFF;
    std::string m_shader;                          // a pixel shader of the GPU renderer
    ShaderConstants m_shaderConstants;
    SurfaceList m_shaderTextures;
    int m_maskTransitionVague = -1;                // -1: no rule-image transition
    int m_maskTransitionStep = 0;
    int m_clickableThreshold = 0;                  // minimum alpha that is hit; 0: the whole rectangle
    bool m_draggable = false;
    FloatRect m_dragArea;                          // bounds the origin while dragged; all 0: unbounded
    std::array<Handler, kEventCount> m_handlers;
    std::array<bool, kEventCount> m_handlerEnabled{true, true, true, true, true, true};
    bool m_pointerInside = false;                  // the last hit-test result
    FloatPoint m_dragStartPointer{-1.0f, -1.0f};   // (-1, -1): no drag in progress
    FloatPoint m_dragStartPosition;                // the layer's origin when the drag began
    CMatrix2D m_inverseWorldMatrix;
    // The copy resampled for the screen, or the surface itself, kept between frames.
    struct KeptCopy {
        std::shared_ptr<ISurface> surface;
        IntRect bounds;                  // its place on the target
        CMatrix2D matrix;                // the world matrix it was made for
        bool worldMatrixChanged = false;
        bool stale = false;              // cut at the target's edges, or scaled or turned: rebuild at the next draw
    } m_copy;
};

}  // namespace velmora
