// The image scaler's coefficient tables and the routine that fills its
// constant block.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/image_scaler.h"

namespace velmora {

namespace {

constexpr double kScalerPi = 3.14159265358979323846;
constexpr double kScalerLobes = 3.0;        // of the Lanczos window
constexpr double kScalerBlurSigma = 1.0;    // of the Gaussian the sharpening takes away, in source pixels
constexpr int kScalerCentreTap = 3;         // the tap at or just before the sampled position

double ScalerLanczos(double d) {
    if (d == 0.0) return 1.0;
    if (std::fabs(d) >= kScalerLobes) return 0.0;
    const double x = kScalerPi * d;
    return kScalerLobes * std::sin(x) * std::sin(x / kScalerLobes) / (x * x);
}

// Cut to the Lanczos window, so that the outer two taps of every row stay 0 and the shader skips them.
double ScalerGaussian(double d) {
    return std::fabs(d) >= kScalerLobes ? 0.0 : std::exp(-d * d / (2.0 * kScalerBlurSigma * kScalerBlurSigma));
}

// One row of the filter at each phase, scaled to sum to 1.
template <class Filter>
void NormalisedScalerRows(Filter filter, double (&rows)[kImageScalerPhases][kImageScalerTaps]) {
    for (int phase = 0; phase < kImageScalerPhases; ++phase) {
        double sum = 0.0;
        for (int tap = 0; tap < kImageScalerTaps; ++tap) {
            rows[phase][tap] = filter(tap - kScalerCentreTap - static_cast<double>(phase) / kImageScalerPhases);
            sum += rows[phase][tap];
        }
        for (double& weight : rows[phase]) weight /= sum;
    }
}

struct SScalerTables {
    ImageScalerTable scaler;
    ImageScalerTable sharpening;
    SScalerTables() {
        double lanczos[kImageScalerPhases][kImageScalerTaps], gaussian[kImageScalerPhases][kImageScalerTaps];
        NormalisedScalerRows(ScalerLanczos, lanczos);
        NormalisedScalerRows(ScalerGaussian, gaussian);
        for (int phase = 0; phase < kImageScalerPhases; ++phase) {
            for (int tap = 0; tap < kImageScalerTaps; ++tap) {
                scaler[phase][tap] = static_cast<float>(lanczos[phase][tap]);
                sharpening[phase][tap] = static_cast<float>(lanczos[phase][tap] - gaussian[phase][tap]);
            }
        }
    }
};

const SScalerTables& ScalerTables() {
    static const SScalerTables tables;
    return tables;
}

bool IsViewportUnusable(const SImageScalerViewport& v) {
    return v.width == 0 || v.height == 0 || uint64_t(v.x) + v.width > v.textureWidth ||
           uint64_t(v.y) + v.height > v.textureHeight;
}

}  // namespace

const ImageScalerTable& ImageScalerCoefficients() { return ScalerTables().scaler; }
const ImageScalerTable& ImageScalerSharpeningCoefficients() { return ScalerTables().sharpening; }

bool UpdateImageScalerConfig(SImageScalerConfig& config, float sharpness, const SImageScalerViewport& input,
                             const SImageScalerViewport& output) {
    if (IsViewportUnusable(input) || IsViewportUnusable(output)) return true;
    // A group reads at most one input pixel per output pixel (and the taps around them).
    if (output.width < input.width || output.height < input.height) return true;
    SImageScalerConfig filled;
    std::memset(&filled, 0, sizeof filled);
    filled.inputViewportOrigin[0] = static_cast<float>(input.x);
    filled.inputViewportOrigin[1] = static_cast<float>(input.y);
    filled.inputViewportSize[0] = static_cast<float>(input.width);
    filled.inputViewportSize[1] = static_cast<float>(input.height);
    filled.outputViewportOrigin[0] = static_cast<float>(output.x);
    filled.outputViewportOrigin[1] = static_cast<float>(output.y);
    filled.outputViewportSize[0] = static_cast<float>(output.width);
    filled.outputViewportSize[1] = static_cast<float>(output.height);
    filled.scale[0] = static_cast<float>(double(input.width) / output.width);
    filled.scale[1] = static_cast<float>(double(input.height) / output.height);
    // NaN is not above 0: it counts as no sharpening.
    filled.sharpness = sharpness > 0.0f ? std::min(sharpness, 1.0f) : 0.0f;
    config = filled;
    return false;
}

}  // namespace velmora
