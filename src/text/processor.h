// The block instructions the first stages of both file layers search with: the JSON reader's
// index of a text and the GPX scanner's search for the next byte to judge. Blocks of 16 bytes
// (SSE2) or 32 (AVX2) where the processor has them, asked once at run time, or the scalar
// walk, which is the reference every wider path must agree with.
//
// Only the standard library: the JSON and GPX layers stand on this and on nothing else.
#pragma once

#include <cstdint>
#include <vector>

// The block instructions a build may use, for every kernel of both layers to test against:
// SENTROVA_BLOCKS_X86 where it may choose SSE2 or AVX2 at run time, SENTROVA_BLOCKS_SSE2
// where SSE2 is there at compile time. A build with SENTROVA_FORCE_SCALAR (the CMake option)
// has neither, so every kernel takes its scalar walk, as on a processor without them, and its
// tests check that walk on every input they have.
#if !defined(SENTROVA_FORCE_SCALAR)
#if defined(__x86_64__) || defined(__i386__)
#define SENTROVA_BLOCKS_X86 1
#endif
#if defined(__SSE2__)
#define SENTROVA_BLOCKS_SSE2 1
#endif
#endif

namespace text {

enum class BlockPath : std::uint8_t { Scalar, Sse2, Avx2 };

// Whether this processor can take `path`.
inline bool blockPathAvailable(BlockPath path) noexcept
{
    switch (path) {
    case BlockPath::Scalar:
        return true;
#if defined(SENTROVA_BLOCKS_X86)
    case BlockPath::Sse2:
        __builtin_cpu_init(); // the choice is made while static objects are set up
        return __builtin_cpu_supports("sse2");
    case BlockPath::Avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
#else
    default:
        return false;
#endif
    }
    return false;
}

// The paths this processor can take, the scalar one first.
inline std::vector<BlockPath> blockPaths()
{
    std::vector<BlockPath> paths;
    for (const BlockPath path : {BlockPath::Scalar, BlockPath::Sse2, BlockPath::Avx2}) {
        if (blockPathAvailable(path))
            paths.push_back(path);
    }
    return paths;
}

namespace detail {

// The widest path this processor has.
inline BlockPath widestBlockPath() noexcept
{
    if (blockPathAvailable(BlockPath::Avx2))
        return BlockPath::Avx2;
    if (blockPathAvailable(BlockPath::Sse2))
        return BlockPath::Sse2;
    return BlockPath::Scalar;
}

// Chosen once, before main; a plain variable, since the searches read it at every call.
inline BlockPath blockPathInUse = widestBlockPath();

} // namespace detail

// The path both first stages take. Tests and the fuzz targets set it to run each path in turn.
inline BlockPath &blockPath() noexcept
{
    return detail::blockPathInUse;
}

} // namespace text
