// Counts, over the arguments kova can give them, the inputs on which this
// machine's maths functions differ from the correctly rounded result. A kernel of kova's own that rounds correctly
// would change today's output on each input counted here; only the
// library's own algorithm, tables and coefficients give its results
// (docs/performance.md).
//
// The reference is the long double function rounded to float: its 64-bit
// significand is 40 bits beyond the float's, so rounding twice cannot move
// the result unless the exact value lies within 2^-64 of a halfway point.
//
// usage: kova-libm-rounding [THREADS]

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "generator/random_streams.h"

namespace {

// Whether some state of a stream gives exactly `u`: the states 1 .. 2^31 - 2
// scaled and rounded to float. Below about 2^-8 the floats are closer than
// the scaled states, and most are not reached.
bool isUniformOfSomeState(float u) {
  const double nearest = std::floor(static_cast<double>(u) / 4.656612875e-10);
  for (double s = nearest - 1; s <= nearest + 2; ++s)
    if (s >= 1 && s <= 2147483646.0 && kova::RandomStreams::toUniform(static_cast<std::int32_t>(s)) == u) return true;
  return false;
}

struct Count {
  std::uint64_t inputs = 0;
  std::uint64_t differing = 0;           // of all floats of the range
  std::uint64_t differingReached = 0;    // of those a stream state gives
};

// Every float u from `low` to `high` (both of one sign), and the argument
// kova passes for it.
template <class Check>
Count overFloats(unsigned threads, float low, float high, Check differs) {
  std::uint32_t first = std::bit_cast<std::uint32_t>(low);
  std::uint32_t last = std::bit_cast<std::uint32_t>(high);
  if (first > last) std::swap(first, last);  // negative floats: the larger magnitude has the larger bits
  std::vector<Count> counts(threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      Count& c = counts[t];
      for (std::uint64_t bits = first + t; bits <= last; bits += threads) {
        const float u = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        ++c.inputs;
        if (differs(u)) {
          ++c.differing;
          if (u > 0.0f && u <= 1.0f && isUniformOfSomeState(u)) ++c.differingReached;
        }
      }
    });
  for (std::thread& w : workers) w.join();
  Count total;
  for (const Count& c : counts) {
    total.inputs += c.inputs;
    total.differing += c.differing;
    total.differingReached += c.differingReached;
  }
  return total;
}

// The uniform numbers' range, [4.656613e-10, 1].
template <class Check>
Count overUniforms(unsigned threads, Check differs) {
  return overFloats(threads, kova::RandomStreams::toUniform(1), 1.0f, differs);
}

float roundedLog(float x) { return static_cast<float>(std::log(static_cast<long double>(x))); }
float roundedCos(float x) { return static_cast<float>(std::cos(static_cast<long double>(x))); }

void print(const char* what, const Count& c) {
  std::printf("%-44s %10llu inputs %8llu differ, %8llu of them reached by a stream state\n", what,
              static_cast<unsigned long long>(c.inputs), static_cast<unsigned long long>(c.differing),
              static_cast<unsigned long long>(c.differingReached));
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  print("logf(u)", overUniforms(threads, [](float u) { return std::log(u) != roundedLog(u); }));
  print("cosf(6.283185f * u)", overUniforms(threads, [](float u) {
          const float x = 6.283185f * u;
          return std::cos(x) != roundedCos(x);
        }));
  // sqrtf rounds correctly (IEEE 754); y = 0 - ln u as the wind speed has it.
  print("powf(0 - logf(u), 0.5f) against sqrtf", overUniforms(threads, [](float u) {
          const float y = 0.0f - std::log(u);
          return std::pow(y, 0.5f) != std::sqrt(y);
        }));
  // expf over the arguments where its result is neither 0 nor infinite.
  auto expDiffers = [](float x) { return std::exp(x) != static_cast<float>(std::exp(static_cast<long double>(x))); };
  Count exps = overFloats(threads, -0.0f, -104.0f, expDiffers);
  const Count positive = overFloats(threads, 0.0f, 88.72283f, expDiffers);
  exps.inputs += positive.inputs;
  exps.differing += positive.differing;
  std::printf("%-44s %10llu inputs %8llu differ\n", "expf(x), x in [-104, 88.72283]",
              static_cast<unsigned long long>(exps.inputs), static_cast<unsigned long long>(exps.differing));
  // The functions of the solar year, the erosivity and the preparation, over
  // the arguments a valid latitude (radians, |r| < pi/2) and the cosine of
  // the hour angle (0 to 1) give, and every positive normal float for log10f.
  auto rest = [threads](const char* what, float low, float high, auto differs) {
    const Count c = overFloats(threads, low, high, differs);
    std::printf("%-44s %10llu inputs %8llu differ\n", what, static_cast<unsigned long long>(c.inputs),
                static_cast<unsigned long long>(c.differing));
  };
  rest("sinf(x), x in (0, pi/2]", 1.0e-45f, 1.5707964f,
       [](float x) { return std::sin(x) != static_cast<float>(std::sin(static_cast<long double>(x))); });
  rest("tanf(x), x in (0, pi/2]", 1.0e-45f, 1.5707964f,
       [](float x) { return std::tan(x) != static_cast<float>(std::tan(static_cast<long double>(x))); });
  rest("acosf(x), x in [0, 1]", 0.0f, 1.0f,
       [](float x) { return std::acos(x) != static_cast<float>(std::acos(static_cast<long double>(x))); });
  rest("log10f(x), x positive and normal", 1.17549435e-38f, 3.40282347e38f,
       [](float x) { return std::log10(x) != static_cast<float>(std::log10(static_cast<long double>(x))); });
  return 0;
}
