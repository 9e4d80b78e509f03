// Image scaling throughput of bw::image::scaledImageWithSize against Qt's own QImage::scaled on the
// same input in the same run. Prints the ratio of the two times per case (1.0 = no overhead).
#include "bench/RatioReporter.h"

#include "kit_extras/image/ImageExtensions.h"

#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace {

// One scaling job, run through both Qt and our function. The flag smooth picks the matching
// quality on each side, so a pair of timings compares like with like.
struct Case {
    const char* name;
    QSize from;
    QSize to;
    QImage::Format format;
    bool smooth;
};

// A case's position here is its benchmark argument and part of its registered name. Every case
// keeps the aspect ratio: 2400x1600 to 600x400 divides both sides by 4, leaving a sixteenth of the
// pixels.
const Case kCases[] = {
    {"photo_down_4x", {2400, 1600}, {600, 400}, QImage::Format_RGB32, true},
    {"photo_up_2x", {600, 400}, {1200, 800}, QImage::Format_RGB32, true},
    {"alpha_down_4x", {2400, 1600}, {600, 400}, QImage::Format_ARGB32_Premultiplied, true},
    {"alpha_thumbnail", {1024, 1024}, {64, 64}, QImage::Format_ARGB32_Premultiplied, true},
    {"alpha_down_fast", {2400, 1600}, {600, 400}, QImage::Format_ARGB32_Premultiplied, false},
};

// A picture with gradients and edges, so smoothing has work to do.
QImage input(const Case& c)
{
    QImage image(c.from, c.format);
    // A new QImage holds undefined pixels. The gradient is partly transparent and blends with what
    // lies below, so without this the input would vary between runs.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, c.from.width(), c.from.height());
    gradient.setColorAt(0, QColor(200, 40, 40, 255));
    // The alpha falls from 255 to 160 across the picture, which gives the premultiplied cases
    // translucent pixels to blend.
    gradient.setColorAt(1, QColor(20, 80, 220, 160));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 3));
    // The slope changes from line to line: x = 0 runs corner to corner, while x = 1184 in a 2400
    // wide image ends at 1216, almost upright.
    for (int x = 0; x < c.from.width(); x += 37)
        painter.drawLine(x, 0, c.from.width() - x, c.from.height());
    return image;
}

void BM_QtScaled(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    const QImage image = input(c);
    for (auto _ : state) {
        QImage scaled = image.scaled(c.to, Qt::IgnoreAspectRatio, c.smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
        // constBits reads the pixels without the detach that bits() could cause, so no copy is
        // added to the time.
        benchmark::DoNotOptimize(scaled.constBits());
    }
    state.SetLabel(c.name);
    // Counts source bytes, here and in BM_ScaledImageWithSize, so the rates of one case are
    // comparable.
    state.SetBytesProcessed(state.iterations() * image.sizeInBytes());
}

void BM_ScaledImageWithSize(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    const QImage image = input(c);
    const int quality = c.smooth ? bw::image::InterpolationHigh : bw::image::InterpolationNone;
    for (auto _ : state) {
        QImage scaled = bw::image::scaledImageWithSize(image, QSizeF(c.to), quality);
        if (scaled.size() != c.to)
            state.SkipWithError("wrong size");
        benchmark::DoNotOptimize(scaled.constBits());
    }
    state.SetLabel(c.name);
    state.SetBytesProcessed(state.iterations() * image.sizeInBytes());
}

// Each case runs Qt's call and ours one after the other, so both see the same load on the machine.
const bool kRegistered = [] {
    // This runs during static initialisation, so the benchmarks exist before main asks the library
    // to run them.
    for (int i = 0; i < int(std::size(kCases)); ++i) {
        const std::string arg = "/" + std::to_string(i);
        // The index is put into the name by hand, and Arg(i) appends it again, so case 0 is
        // reported as "BM_QtScaled/0/0".
        benchmark::RegisterBenchmark(("BM_QtScaled" + arg).c_str(), BM_QtScaled)->Arg(i)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_ScaledImageWithSize" + arg).c_str(), BM_ScaledImageWithSize)
            ->Arg(i)->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (int i = 0; i < int(std::size(kCases)); ++i) {
        const std::string arg = "/" + std::to_string(i);
        // The suffix is doubled to match the reported names. Changing how they are registered
        // without changing this would make both lookups miss and silently drop the ratios.
        const auto base = reporter.times.find("BM_QtScaled" + arg + arg);
        const auto ours = reporter.times.find("BM_ScaledImageWithSize" + arg + arg);
        // A filter may have skipped either half of a pair, so a case is printed only when both
        // times exist. Times of 12 and 10 print 1.200.
        if (base != reporter.times.end() && ours != reporter.times.end() && base->second > 0)
            std::printf("ratio scaledImageWithSize / QImage::scaled, %s: %.3f\n", kCases[i].name, ours->second / base->second);
    }
    benchmark::Shutdown();
    return 0;
}
