#include "VeltrixKit/Records/FlowChange.h"

#include <cstddef>
#include <set>

namespace veltrix {

namespace {

struct EditScript {
    std::set<std::size_t> removed;   // positions in the old list
    std::set<std::size_t> inserted;  // positions in the new list
};

// Myers' greedy shortest edit script, walked back through the saved frontiers.
EditScript shortestEdit(const std::vector<FlowStep>& a, const std::vector<FlowStep>& b) {
    const long n = static_cast<long>(a.size());
    const long m = static_cast<long>(b.size());
    const long max = n + m;
    const long offset = max + 1;
    std::vector<long> v(static_cast<std::size_t>(2 * max + 3), 0);
    auto at = [&](std::vector<long>& frontier, long k) -> long& {
        return frontier[static_cast<std::size_t>(k + offset)];
    };
    std::vector<std::vector<long>> trace;

    long found = 0;
    for (long d = 0; d <= max; ++d) {
        trace.push_back(v);
        bool done = false;
        for (long k = -d; k <= d; k += 2) {
            long x = (k == -d || (k != d && at(v, k - 1) < at(v, k + 1))) ? at(v, k + 1) : at(v, k - 1) + 1;
            long y = x - k;
            while (x < n && y < m && a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) ++x, ++y;
            at(v, k) = x;
            if (x >= n && y >= m) {
                done = true;
                break;
            }
        }
        if (done) {
            found = d;
            break;
        }
    }

    EditScript script;
    long x = n;
    long y = m;
    for (long d = found; d > 0; --d) {
        std::vector<long>& frontier = trace[static_cast<std::size_t>(d)];
        const long k = x - y;
        const bool down = k == -d || (k != d && at(frontier, k - 1) < at(frontier, k + 1));
        const long previousK = down ? k + 1 : k - 1;
        const long previousX = at(frontier, previousK);
        const long previousY = previousX - previousK;
        if (down) {
            script.inserted.insert(static_cast<std::size_t>(previousY));
        } else {
            script.removed.insert(static_cast<std::size_t>(previousX));
        }
        x = previousX;
        y = previousY;
    }
    return script;
}

}  // namespace

std::vector<FlowChange> FlowChange::changes(const std::vector<FlowStep>& from, const std::vector<FlowStep>& to) {
    const EditScript script = shortestEdit(from, to);
    std::vector<FlowChange> out;
    std::size_t i = 0;
    for (std::size_t k = 0;; ++k) {
        while (script.removed.contains(i)) out.push_back({Kind::removed, from[i++]});
        if (k >= to.size()) break;
        if (script.inserted.contains(k)) {
            out.push_back({Kind::added, to[k]});
        } else {
            out.push_back({Kind::same, to[k]});
            ++i;
        }
    }
    return out;
}

}  // namespace veltrix
