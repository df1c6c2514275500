// The block instructions the first stages of both file layers search with: the JSON reader's
// index of a text and the GPX scanner's search for the next byte to judge. Blocks of 16 bytes
// (SSE2) or 32 (AVX2) where the processor has them, asked once at run time, or the scalar
// walk, which is the reference every wider path must agree with.
//
// Only the standard library: the JSON and GPX layers stand on this and on nothing else.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace text {

enum class BlockPath : std::uint8_t { Scalar, Sse2, Avx2 };

// Whether this processor can take `path`.
inline bool blockPathAvailable(BlockPath path) noexcept
{
    switch (path) {
    case BlockPath::Scalar:
        return true;
#if defined(__x86_64__) || defined(__i386__)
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

// The widest path, or the scalar one when the environment sets SENTROVA_SCALAR=1, so that a
// whole run can be compared with the reference.
inline BlockPath widestBlockPath() noexcept
{
    if (const char *scalar = std::getenv("SENTROVA_SCALAR");
        scalar && std::strcmp(scalar, "1") == 0)
        return BlockPath::Scalar;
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
