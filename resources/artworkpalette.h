// The colours and noise the artwork shares: ink, vermilion, paper, indigo
// and gold, and deterministic noise for paper and silk grounds.
#pragma once

#include <QColor>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace artwork {

inline constexpr double kPi = std::numbers::pi;

// Colours of the artwork: ink, vermilion, paper, indigo, gold.
inline const QColor kInk(52, 36, 24);
inline const QColor kInkHot(24, 16, 10);
inline const QColor kVermilion(176, 44, 36);
inline const QColor kVermilionHot(214, 52, 38);
inline const QColor kPaper(246, 238, 220);
inline const QColor kIndigo(36, 52, 84);
inline const QColor kGold(190, 152, 88);
inline const QColor kFaded(150, 138, 120);

// A deterministic hash noise in [0, 1).
inline double Hash(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / static_cast<double>(0x1000000);
}

// Smooth noise along x with period `period`, built from whole cycles so that
// it tiles.
inline double PeriodicNoise(double x, int period, int seed) {
    double value = 0;
    double weight = 0;
    for (int octave = 1; octave <= 24; octave += 1 + octave / 3) {
        const double amplitude = 1.0 / std::sqrt(static_cast<double>(octave));
        const double phase = Hash(octave, 7, seed) * 2 * kPi;
        value += amplitude * std::sin(2 * kPi * octave * x / period + phase);
        weight += amplitude;
    }
    return value / weight;
}

inline int Clamp255(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); }

}  // namespace artwork
