// The floor of any job that must rewrite a file safely, as the benchmark's yardstick: a
// durable copy. It streams SOURCE through one reused 1 MiB buffer into a new file beside
// TARGET, flushes that file to the disk with fsync and renames it over TARGET, as
// `dd conv=fsync` followed by a rename does.
//
//   durable_copy SOURCE TARGET
//
// It prints one line: the seconds from opening SOURCE to the rename done.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE TARGET\n", argv[0]);
        return 2;
    }
    const auto begin = std::chrono::steady_clock::now();
    const std::string target = argv[2];
    const std::string temporary = target + ".durable-copy";
    const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0)
        return 1;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0)
            return 1;
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0)
                return 1;
            done += put;
        }
    }
    if (fsync(out) != 0 || close(out) != 0 || close(in) != 0 ||
        rename(temporary.c_str(), target.c_str()) != 0)
        return 1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("reference-outcome\t%.6f\n", seconds);
    return 0;
}
