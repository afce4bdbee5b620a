#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Copies for data that another thread reads next, stored past the caches
// where the processor can (SSE2 non-temporal stores): lines kept in the
// writing thread's cache would pass to the reader's processor and back,
// stalling the writer, on every hand-over. Elsewhere a plain copy.
//
// The stores are weakly ordered: call fenceStoresPastCaches() before the
// data is handed over (a mutex taken afterwards does not order them).
namespace kova {

// A record of 32-bit words (integers, floats), copied word by word.
template <typename Record>
  requires std::is_trivially_copyable_v<Record>
[[gnu::always_inline]] inline void storePastCaches(Record& to, const Record& from) {
  static_assert(sizeof(Record) % sizeof(std::int32_t) == 0 && alignof(Record) >= alignof(std::int32_t),
                "a record of whole 32-bit words");
#if defined(__SSE2__)
  constexpr std::size_t kWords = sizeof(Record) / sizeof(std::int32_t);
  int words[kWords];
  std::memcpy(words, &from, sizeof words);
  int* const out = reinterpret_cast<int*>(&to);
  for (std::size_t k = 0; k < kWords; ++k) _mm_stream_si32(out + k, words[k]);
#else
  to = from;
#endif
}

// The stores above are there for every thread once this returns.
inline void fenceStoresPastCaches() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace kova
