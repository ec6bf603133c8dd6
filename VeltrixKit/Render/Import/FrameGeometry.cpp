// Outline tracing and the four-sided fit of a screen.

#include "VeltrixKit/Render/Import/FrameDetector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <utility>

namespace veltrix {

// Traces the edge of a region in a grid of samples as a closed outline and reduces it to four
// corners. contour finds the outline between samples, simplify thins it, and fitQuad turns it
// upright with the help of its convex hull, sorts points along it to four sides, fits a line to
// each and intersects neighbouring lines. Outlines and corner lists are rings: the last point
// joins the first and isn't repeated. The other functions measure or move such rings, and nothing
// is kept between calls.
QSizeF FrameDetection::screenSize() const {
    if (corners.size() != 4) return {};
    auto length = [](QPointF a, QPointF b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); };
    return {(length(corners[0], corners[1]) + length(corners[3], corners[2])) / 2,
            (length(corners[0], corners[3]) + length(corners[1], corners[2])) / 2};
}

namespace FrameDetector {

namespace {

// Positive when o, a, b turn clockwise as seen, since y runs down; zero when the three lie on one
// line.
double cross(QPointF o, QPointF a, QPointF b) {
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

double pointLineDistance(QPointF p, QPointF s, QPointF e) {
    const double dx = e.x() - s.x();
    const double dy = e.y() - s.y();
    const double length = std::hypot(dx, dy);
    // With s and e in the same place there is no line to measure from, and the division below
    // would be by zero.
    if (length == 0) return std::hypot(p.x() - s.x(), p.y() - s.y());
    return std::abs(dy * (p.x() - s.x()) - dx * (p.y() - s.y())) / length;
}

// Unlike pointLineDistance this stops at the ends of the segment. For p (12, 3) and the segment
// (0, 0) to (10, 0), t is 1.2 and is cut to 1, so the distance is 3.61 and not 3.
double segmentDistance(QPointF p, QPointF s, QPointF e) {
    const double dx = e.x() - s.x();
    const double dy = e.y() - s.y();
    const double squared = dx * dx + dy * dy;
    double t = squared > 0 ? ((p.x() - s.x()) * dx + (p.y() - s.y()) * dy) / squared : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x() - (s.x() + t * dx), p.y() - (s.y() + t * dy));
}

// Turns the direction (c, s) onto the x axis; turnedBack with the same c and s undoes it.
QPointF turned(QPointF p, double c, double s) { return {p.x() * c + p.y() * s, -p.x() * s + p.y() * c}; }
QPointF turnedBack(QPointF p, double c, double s) { return {p.x() * c - p.y() * s, p.x() * s + p.y() * c}; }

// Cramer's rule. The normals have length 1, so det is the sine of the angle between the lines;
// nearly parallel ones give (0, 0) instead of a division by almost nothing.
QPointF intersection(const Line& l, const Line& m) {
    const double det = l.a * m.b - m.a * l.b;
    if (std::abs(det) <= 1e-9) return {0, 0};
    return {(l.c * m.b - m.c * l.b) / det, (l.a * m.c - m.a * l.c) / det};
}

// Edge keys: a horizontal edge joins samples (x, y) and (x + 1, y), a vertical
// one (x, y) and (x, y + 1); x and y may be -1.
std::uint64_t edgeKey(bool vertical, int x, int y) {
    // Adding 1 keeps a coordinate of -1 from wrapping round. Bit 0 holds the direction, bits 1 to
    // 32 the column and the bits above them the row, so no two edges share a key.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y + 1)) << 33) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x + 1)) << 1) | (vertical ? 1u : 0u);
}

}  // namespace

// No division is needed because the normal has length 1; a Line built elsewhere must keep to that
// for this to be in pixels.
double Line::distance(QPointF p) const { return std::abs(a * p.x() + b * p.y() - c); }

// Each grid edge with one end below the level and one not yields a point, each cell of four
// samples links the points on its own edges, and the links are then walked into loops. The value
// function is asked about the whole grid first and again around the region, so it must give the
// same answer both times.
Points contour(int width, int height, const std::function<double(int, int)>& value, double level) {
    if (width <= 0 || height <= 0) return {};
    // The 255 outside closes a region that touches the border. With level 128 and a border pixel
    // of 0 in column 0, the crossing lies at -0.5 + 127/255, about -0.002, which is practically
    // the picture's edge.
    auto sample = [&](int x, int y) { return x < 0 || y < 0 || x >= width || y >= height ? 255.0 : value(x, y); };

    int minX = width, maxX = -1, minY = height, maxY = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (value(x, y) < level) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < 0) return {};
    // One row and column past the region, so the cells that close its lower and right sides are
    // visited too. At the picture's edge these are outside samples.
    const int lastRow = std::min(maxY + 1, height);
    const int lastColumn = std::min(maxX + 1, width);
    const int columns = lastColumn - minX + 2;  // samples minX-1 ... lastColumn

    Points points;
    std::vector<std::array<int, 2>> neighbours;
    std::unordered_map<std::uint64_t, int> ids;
    auto point = [&](bool vertical, int x, int y, double a, double b) {
        // Neighbouring cells share an edge and must get the same point for it, or their pieces
        // would never link into a loop.
        const auto [it, added] = ids.try_emplace(edgeKey(vertical, x, y), static_cast<int>(points.size()));
        if (added) {
            // Linear interpolation between the two samples puts the point where the value would
            // equal the level: with 0 and 255 and level 128, t is 0.502.
            const double t = a == b ? 0.5 : std::clamp((level - a) / (b - a), 0.0, 1.0);
            points.push_back(vertical ? QPointF(x + 0.5, y + 0.5 + t) : QPointF(x + 0.5 + t, y + 0.5));
            neighbours.push_back({-1, -1});
        }
        return it->second;
    };
    // Links both ways. An edge belongs to two cells, each adding one link to its point, so two
    // places are enough.
    auto join = [&](int p, int q) {
        for (auto [from, to] : {std::pair{p, q}, std::pair{q, p}}) {
            auto& n = neighbours[static_cast<std::size_t>(from)];
            if (n[0] == to || n[1] == to) continue;
            if (n[0] < 0)
                n[0] = to;
            else if (n[1] < 0)
                n[1] = to;
        }
    };

    // Two rows of samples, each sample read once.
    std::vector<double> above(static_cast<std::size_t>(columns)), below(static_cast<std::size_t>(columns));
    auto readRow = [&](std::vector<double>& row, int y) {
        for (int k = 0; k < columns; ++k) row[static_cast<std::size_t>(k)] = sample(minX - 1 + k, y);
    };
    readRow(above, minY - 1);
    for (int i = minY; i <= lastRow; ++i) {
        readRow(below, i);
        for (int j = minX; j <= lastColumn; ++j) {
            // Entry 0 of a row is column minX - 1, so entry k is column j - 1, the left side of
            // this cell.
            const std::size_t k = static_cast<std::size_t>(j - minX);
            const double tl = above[k], tr = above[k + 1], bl = below[k], br = below[k + 1];
            const bool inTL = tl < level, inTR = tr < level, inBL = bl < level, inBR = br < level;
            // One bit for each corner below the level: top-left 1, top-right 2, bottom-right 4,
            // bottom-left 8. A code and its complement (3 and 12, say) share an edge line, because
            // links have no direction.
            const int code = (inTL ? 1 : 0) | (inTR ? 2 : 0) | (inBR ? 4 : 0) | (inBL ? 8 : 0);
            if (code == 0 || code == 15) continue;
            auto T = [&] { return point(false, j - 1, i - 1, tl, tr); };
            auto B = [&] { return point(false, j - 1, i, bl, br); };
            auto L = [&] { return point(true, j - 1, i - 1, tl, bl); };
            auto R = [&] { return point(true, j, i - 1, tr, br); };
            switch (code) {
            case 1:
            case 14: join(T(), L()); break;
            case 2:
            case 13: join(T(), R()); break;
            case 4:
            case 11: join(R(), B()); break;
            case 8:
            case 7: join(B(), L()); break;
            case 3:
            case 12: join(L(), R()); break;
            case 9:
            case 6: join(T(), B()); break;
            // Two opposite corners are inside, here top-left and bottom-right. The links cut off
            // the two outside corners, so pixels of the region that touch only diagonally stay
            // connected; code 10 does the same for the other diagonal.
            case 5:
                join(T(), R());
                join(L(), B());
                break;
            case 10:
                join(L(), T());
                join(B(), R());
                break;
            default: break;
            }
        }
        std::swap(above, below);
    }

    std::vector<char> visited(points.size(), 0);
    Points best;
    // Below any area, so that even a loop enclosing nothing replaces the empty result.
    double bestArea = -1;
    for (std::size_t start = 0; start < points.size(); ++start) {
        if (visited[start]) continue;
        Points chain;
        int previous = -1;
        int current = static_cast<int>(start);
        while (true) {
            visited[static_cast<std::size_t>(current)] = 1;
            chain.push_back(points[static_cast<std::size_t>(current)]);
            int next = -1;
            for (int n : neighbours[static_cast<std::size_t>(current)]) {
                if (n >= 0 && n != previous && !visited[static_cast<std::size_t>(n)]) {
                    next = n;
                    break;
                }
            }
            if (next < 0) {
                for (int n : neighbours[static_cast<std::size_t>(current)]) {
                    if (n >= 0 && n != previous) {
                        next = n;
                        break;
                    }
                }
            }
            // The way on leads to a point already taken, so the loop is closed; the starting point
            // isn't added a second time.
            if (next < 0 || visited[static_cast<std::size_t>(next)]) break;
            previous = current;
            current = next;
        }
        // Holes form loops of their own, but one is smaller than the outline around it, so the
        // largest loop is an outer edge.
        const double area = std::abs(polygonArea(chain));
        if (area > bestArea) {
            bestArea = area;
            best = std::move(chain);
        }
    }
    return best;
}

// Corners in a crossed order fail as well, because their signed halves cancel: (0, 0), (10, 0),
// (0, 10), (10, 10) has area 0.
bool makesAScreen(const Points& corners, double least) {
    if (corners.size() != 4) return false;
    for (const QPointF& p : corners)
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return false;
    // Finite corners far apart can still overflow the area.
    const double area = std::abs(polygonArea(corners));
    return std::isfinite(area) && area > least;
}

// The shoelace sum. The sign tells the direction, positive for clockwise as seen, so callers that
// want a size take the absolute value.
double polygonArea(const Points& polygon) {
    if (polygon.size() < 3) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const QPointF& p = polygon[i];
        const QPointF& q = polygon[(i + 1) % polygon.size()];
        sum += p.x() * q.y() - q.x() * p.y();
    }
    return sum / 2;
}

// Douglas-Peucker on a ring: of each stretch the point farthest from its chord is kept if it is
// more than the tolerance away, and both halves are looked at again. Fewer than nine points come
// back unchanged.
Points simplify(const Points& outline, double tolerance) {
    if (outline.size() < 9) return outline;
    Points closed = outline;
    closed.push_back(outline.front());
    const std::size_t n = outline.size();
    std::vector<char> keep(n + 1, 0);
    keep[0] = keep[n] = 1;
    // A ring has no ends to draw a chord between, so it is cut at its first point and at the one
    // farthest from it. Both are kept whatever the tolerance.
    std::size_t far = 0;
    double farthest = -1;
    for (std::size_t i = 0; i <= n; ++i) {
        const double d = std::hypot(closed[i].x() - closed[0].x(), closed[i].y() - closed[0].y());
        if (d > farthest) {
            farthest = d;
            far = i;
        }
    }
    keep[far] = 1;
    // A list of open stretches instead of recursion, so a long outline can't exhaust the stack.
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, far}, {far, n}};
    while (!spans.empty()) {
        const auto [s, e] = spans.back();
        spans.pop_back();
        if (e <= s + 1) continue;
        std::size_t k = s + 1;
        double best = -1;
        for (std::size_t i = s + 1; i < e; ++i) {
            const double d = pointLineDistance(closed[i], closed[s], closed[e]);
            if (d > best) {
                best = d;
                k = i;
            }
        }
        if (best > tolerance) {
            keep[k] = 1;
            spans.emplace_back(s, k);
            spans.emplace_back(k, e);
        }
    }
    Points out;
    // Stops before index n, which is the first point again.
    for (std::size_t i = 0; i < n; ++i) {
        if (keep[i]) out.push_back(closed[i]);
    }
    return out;
}

// Andrew's monotone chain: sorted by x, then y, the points are swept once in each direction,
// dropping every point that doesn't make a strict turn. Points in the middle of a straight edge
// and repeated points therefore vanish.
Points convexHull(Points points) {
    std::sort(points.begin(), points.end(),
              [](QPointF a, QPointF b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    if (points.size() < 3) return points;
    Points lower, upper;
    for (const QPointF& p : points) {
        while (lower.size() >= 2 && cross(lower[lower.size() - 2], lower.back(), p) <= 0) lower.pop_back();
        lower.push_back(p);
    }
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        while (upper.size() >= 2 && cross(upper[upper.size() - 2], upper.back(), *it) <= 0) upper.pop_back();
        upper.push_back(*it);
    }
    // Each chain ends where the other begins, so both drop their last point before they are
    // joined.
    lower.pop_back();
    upper.pop_back();
    lower.insert(lower.end(), upper.begin(), upper.end());
    return lower;
}

// Keeps every corner and adds evenly spaced points no more than a step apart. An edge of 10 with a
// step of 4 is cut into 3 pieces of 3.33; its end is left to the next edge, which starts there.
Points densify(const Points& polygon, double step) {
    Points out;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const QPointF p = polygon[i];
        const QPointF q = polygon[(i + 1) % polygon.size()];
        const double length = std::hypot(q.x() - p.x(), q.y() - p.y());
        const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
        for (int k = 0; k < n; ++k) out.push_back(p + (q - p) * (static_cast<double>(k) / n));
    }
    return out;
}

// Least squares, with u the coordinate along the side and v the one across it. An upright side is
// fitted as x over y, because as y over x its slope would have no bound.
std::optional<Line> fitLine(const Points& points, bool horizontal) {
    if (points.empty()) return std::nullopt;
    double mu = 0, mv = 0;
    for (const QPointF& p : points) {
        mu += horizontal ? p.x() : p.y();
        mv += horizontal ? p.y() : p.x();
    }
    mu /= static_cast<double>(points.size());
    mv /= static_cast<double>(points.size());
    double suv = 0, suu = 0;
    for (const QPointF& p : points) {
        const double u = (horizontal ? p.x() : p.y()) - mu;
        const double v = (horizontal ? p.y() : p.x()) - mv;
        suv += u * v;
        suu += u * u;
    }
    // A single point, or points that share one u, give no slope. Written this way round so that
    // NaN ends here too.
    if (!(suu > 0)) return std::nullopt;
    const double m = suv / suu;
    const double k = mv - m * mu;
    const double s = std::sqrt(m * m + 1);
    if (horizontal) return Line{-m / s, 1 / s, k / s};
    return Line{1 / s, -m / s, k / s};
}

// Works in a frame turned so that the screen stands nearly upright, where sides can be told apart
// by their distance from the bounding box, and turns the corners back at the end.
Quad fitQuad(const Points& outline) {
    const Points hull = convexHull(outline);
    double theta = 0;
    if (!hull.empty()) {
        // The smallest box around a convex shape has a side along one of the shape's edges, so
        // trying the direction of each hull edge is enough.
        double bestArea = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < hull.size(); ++i) {
            const QPointF d = hull[(i + 1) % hull.size()] - hull[i];
            const double angle = std::atan2(d.y(), d.x());
            const double c = std::cos(angle), s = std::sin(angle);
            double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
            for (const QPointF& p : hull) {
                const QPointF t = turned(p, c, s);
                x0 = std::min(x0, t.x());
                x1 = std::max(x1, t.x());
                y0 = std::min(y0, t.y());
                y1 = std::max(y1, t.y());
            }
            const double area = (x1 - x0) * (y1 - y0);
            if (area < bestArea) {
                bestArea = area;
                theta = angle;
            }
        }
        // A box looks the same after a quarter turn, so the angle is brought above -45 and up to
        // 45 degrees: 100 becomes 10. The top is thus the side nearest to level, even for a screen
        // turned further.
        constexpr double quarter = std::numbers::pi / 4;
        while (theta > quarter) theta -= std::numbers::pi / 2;
        while (theta <= -quarter) theta += std::numbers::pi / 2;
    }
    const double c = std::cos(theta), s = std::sin(theta);
    Points line, turnedHull;
    for (const QPointF& p : outline) line.push_back(turned(p, c, s));
    for (const QPointF& p : hull) turnedHull.push_back(turned(p, c, s));
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
    for (const QPointF& p : line) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }

    std::array<Points, 4> sides;  // top, right, bottom, left
    // A simplified outline may have only the ends of a straight side left. A point at least every
    // 4 pixels gives the fits something to work on and weighs a side by its length.
    for (const QPointF& p : densify(line, 4)) {
        bool near = false;
        for (std::size_t i = 0; i < turnedHull.size() && !near; ++i) {
            // Points more than a pixel inside the hull belong to a notch or dent and would pull a
            // side's line inwards.
            near = segmentDistance(p, turnedHull[i], turnedHull[(i + 1) % turnedHull.size()]) <= 1;
        }
        if (!near) continue;
        const double dt = p.y() - minY, dr = maxX - p.x(), db = maxY - p.y(), dl = p.x() - minX;
        int side;
        double chosen;
        // The point goes to the nearest side of the box. On a tie the top wins over the others,
        // and left is taken only when strictly nearer.
        if (db < std::min(dr, dt)) {
            side = 2;
            chosen = db;
        } else if (dr < dt) {
            side = 1;
            chosen = dr;
        } else {
            side = 0;
            chosen = dt;
        }
        if (dl < chosen) side = 3;
        const double position =
            side == 0 || side == 2 ? (p.x() - minX) / (maxX - minX) : (p.y() - minY) / (maxY - minY);
        // Leaves out 15% at both ends of a side, where rounded corners bend away from the line: of
        // 1000 pixels those from 150 to 850 count. In a box without extent the position is NaN and
        // the point is dropped.
        if (position > 0.15 && position < 0.85) sides[static_cast<std::size_t>(side)].push_back(p);
    }

    const std::array<Line, 4> boxSides{Line{0, 1, minY}, Line{1, 0, maxX}, Line{0, 1, maxY}, Line{1, 0, minX}};
    std::array<Line, 4> lines;
    double sum = 0;
    double count = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const bool across = k == 0 || k == 2;
        const Points& set = sides[k];
        // A side with too few points for a line takes the box's side, so there are always four
        // lines to intersect.
        Line current = fitLine(set, across).value_or(boxSides[k]);
        // Two refinements: on the points near the first fit, then on those nearer still.
        Points near;
        for (const QPointF& p : set) {
            if (current.distance(p) <= 1.5) near.push_back(p);
        }
        // When too few points are near, or they allow no fit, the line found before stands.
        if (near.size() >= 2) {
            if (auto fitted = fitLine(near, across)) {
                current = *fitted;
                Points closer;
                for (const QPointF& p : set) {
                    if (current.distance(p) <= 1.0) closer.push_back(p);
                }
                if (closer.size() >= 2) {
                    if (auto again = fitLine(closer, across)) current = *again;
                }
            }
        }
        lines[k] = current;
        std::size_t inliers = 0;
        for (const QPointF& p : set) {
            const double d = current.distance(p);
            if (d <= 1.5) {
                sum += d * d;
                count += 1;
                ++inliers;
            }
        }
        // A side with under 4 points, or over a fifth of them off its line, counts as extra points
        // 2 pixels away (2² = 4). With 50 points, 11 of them off, even 39 perfect ones give √(200
        // / 89), about 1.5; four sides without points give 2.
        if (set.size() < 4 || static_cast<double>(set.size() - inliers) > 0.2 * static_cast<double>(set.size())) {
            const double penalty = static_cast<double>(std::max<std::size_t>(set.size(), 4));
            count += penalty;
            sum += 4 * penalty;
        }
    }

    Quad quad;
    quad.wander = count > 0 ? std::sqrt(sum / count) : 99;
    // Top with left, top with right, right with bottom, bottom with left: the corner order that
    // FrameDetection promises.
    for (auto [p, q] : {std::pair{0, 3}, std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 3}}) {
        quad.corners.push_back(
            turnedBack(intersection(lines[static_cast<std::size_t>(p)], lines[static_cast<std::size_t>(q)]), c, s));
    }
    const Points& k = quad.corners;
    // Taken from the fitted top edge, not from theta, so it follows the refined lines.
    quad.rotation = std::atan2(k[1].y() - k[0].y(), k[1].x() - k[0].x()) * 180 / std::numbers::pi;
    for (std::size_t i = 0; i < 4; ++i) {
        const QPointF u = k[(i + 3) % 4] - k[i];
        const QPointF v = k[(i + 1) % 4] - k[i];
        const double angle =
            std::atan2(u.x() * v.y() - u.y() * v.x(), u.x() * v.x() + u.y() * v.y()) * 180 / std::numbers::pi;
        // The corner farthest from a right angle decides: angles of 88, 93, 90 and 89 give 3.
        const double off = std::abs(std::abs(angle) - 90);
        if (!std::isnan(off)) quad.perspective = std::max(quad.perspective, off);
    }
    return quad;
}

// Moves each side outwards by the distance and intersects neighbours anew, so the margin is equal
// on all sides, which scaling about the centre wouldn't give. The rectangle (0, 0) to (100, 50)
// grown by 2 becomes (-2, -2) to (102, 52); a negative distance shrinks it.
Points grown(const Points& corners, double distance) {
    if (corners.size() != 4) return corners;
    QPointF centre;
    for (const QPointF& p : corners) centre += p / 4.0;
    // Each side moved outwards: a point on it and its direction.
    std::array<std::pair<QPointF, QPointF>, 4> moved;
    for (std::size_t k = 0; k < 4; ++k) {
        const QPointF a = corners[k];
        const QPointF b = corners[(k + 1) % 4];
        const QPointF d = b - a;
        const double length = std::max(std::hypot(d.x(), d.y()), 1e-9);
        QPointF normal(d.y() / length, -d.x() / length);
        const QPointF middle = (a + b) / 2 - centre;
        // Turns the normal away from the centre, so the corners may run in either direction.
        if (middle.x() * normal.x() + middle.y() * normal.y() < 0) normal = -normal;
        moved[k] = {a + normal * distance, d};
    }
    Points out;
    for (std::size_t k = 0; k < 4; ++k) {
        const auto& [p, r] = moved[(k + 3) % 4];  // the side that ends at corner k
        const auto& [q, t] = moved[k];            // the side that starts there
        const double denominator = r.x() * t.y() - r.y() * t.x();
        // Neighbouring sides that are parallel, or one without length, have no crossing; that
        // corner stays where it was.
        if (std::abs(denominator) <= 1e-9) {
            out.push_back(corners[k]);
            continue;
        }
        const QPointF w = q - p;
        const double u = (w.x() * t.y() - w.y() * t.x()) / denominator;
        out.push_back(p + r * u);
    }
    return out;
}

}  // namespace FrameDetector
}  // namespace veltrix
