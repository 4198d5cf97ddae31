// A region of code compiled for an instruction set beyond the build's baseline, chosen when
// the program runs: every function defined between TX8CONV_BEGIN_TARGET("avx2,bmi2") and
// TX8CONV_END_TARGET may use it. Headers of baseline code are included before the region,
// so that no inline function shared with other files is compiled for the instruction set.
#ifndef TX8CONV_ENGINE_SIMD_TARGET_REGION_H_
#define TX8CONV_ENGINE_SIMD_TARGET_REGION_H_

#define TX8CONV_PRAGMA(text) _Pragma(#text)

#if defined(__clang__)
#define TX8CONV_BEGIN_TARGET(features) \
  TX8CONV_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define TX8CONV_END_TARGET TX8CONV_PRAGMA(clang attribute pop)
#else
#define TX8CONV_BEGIN_TARGET(features) \
  TX8CONV_PRAGMA(GCC push_options) TX8CONV_PRAGMA(GCC target(features))
#define TX8CONV_END_TARGET TX8CONV_PRAGMA(GCC pop_options)
#endif

// AVX2 and AVX-512 where the processor has them. Not on Windows, where the compiler cannot
// align the stack for their registers.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define TX8CONV_HAVE_AVX 1
#endif

#endif  // TX8CONV_ENGINE_SIMD_TARGET_REGION_H_
