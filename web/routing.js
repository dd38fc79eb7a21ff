// The ways of the references' arrows where the cells stand in a row and the
// reference boxes beneath them, so that no arrow crosses another. An arrow
// goes straight up from its box's top to its cell, across the band between
// the boxes and the cells. Straight lines across a band keep their order, so
// where a box on the right refers to a cell left of one that a box further
// left refers to, two straight arrows would cross: one of them goes round
// instead, down from its box's bottom, along a lane under the boxes, up
// through a gap between two boxes, and across the band from there, in its
// order. Of the ways that cross nowhere the shortest is drawn, each arrow that
// goes round counting for more than its length, and more again where it rises
// outside its own frame; the arrows that reach one cell land on it in the order
// in which they cross the band.

// A way round is worth this much more than its length: fewer arrows go round.
const round_cost = 40;
// And this much more where its gap is outside its frame, where it would seem to leave its call.
const leave_cost = 60;
// Beyond this many arrows the ways are not searched: they go straight.
const most_searched = 5;

const turn = (a, b, c) => Math.sign((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
const between = (a, b, c) =>
    Math.min(a[0], b[0]) <= c[0] && c[0] <= Math.max(a[0], b[0]) && Math.min(a[1], b[1]) <= c[1] && c[1] <= Math.max(a[1], b[1]);

// Whether the segments PQ and RS meet, touching included.
function meet(p, q, r, s) {
    const [a, b, c, d] = [turn(r, s, p), turn(r, s, q), turn(p, q, r), turn(p, q, s)];
    if (a * b < 0 && c * d < 0) {
        return true;
    }
    return (a === 0 && between(r, s, p)) || (b === 0 && between(r, s, q)) || (c === 0 && between(p, q, r)) || (d === 0 && between(p, q, s));
}

function paths_meet(one, other) {
    for (let i = 1; i < one.length; ++i) {
        for (let j = 1; j < other.length; ++j) {
            if (meet(one[i - 1], one[i], other[j - 1], other[j])) {
                return true;
            }
        }
    }
    return false;
}

const length_of = (points) => points.slice(1).reduce((sum, p, i) => sum + Math.hypot(p[0] - points[i][0], p[1] - points[i][1]), 0);

// The lane of each way round (0 nearest the boxes): a way that passes under
// another's gap and box runs beneath it. Null where two ways round would overlap
// without one holding the other, or need more lanes than there are.
function lanes_of(spans, lanes) {
    const held = (outer, inner) => outer.from <= inner.from && inner.to <= outer.to;
    const order = spans.map((_, i) => i).sort((a, b) => spans[a].to - spans[a].from - (spans[b].to - spans[b].from));
    const lane = spans.map(() => 0);
    for (const i of order) {
        for (const j of order) {
            const [a, b] = [spans[i], spans[j]];
            if (i === j || a.to < b.from || b.to < a.from) {
                continue;
            }
            if (!held(a, b) && !held(b, a)) {
                return null;
            }
            if (held(a, b)) {
                lane[i] = Math.max(lane[i], lane[j] + 1);
            }
        }
        if (lane[i] >= lanes) {
            return null;
        }
    }
    return lane;
}

// The points of each arrow when arrow i goes straight (gap_of[i] < 0) or round through gap gap_of[i].
function laid(wanted, gap_of, room) {
    const round = wanted.map((_, i) => i).filter((i) => gap_of[i] >= 0);
    // A way round holds the span from its box to its gap, a pixel short of the gap's middle.
    const spans = round.map((i) => {
        const gap = room.gaps[gap_of[i]];
        return wanted[i].x > gap ? { from: gap + 1, to: wanted[i].x } : { from: wanted[i].x, to: gap - 1 };
    });
    const lane = lanes_of(spans, room.lanes.length);
    if (lane === null) {
        return null;
    }
    const ways = wanted.map((want) => ({ entry: want.x, points: [[want.x, want.top]], round: false }));
    round.forEach((i, k) => {
        const want = wanted[i];
        const gap = room.gaps[gap_of[i]];
        // Up the side of the gap it came from, the outer of two nearer the middle.
        const x = gap + Math.sign(want.x - gap) * (10 - 6 * lane[k]);
        const y = room.lanes[lane[k]];
        ways[i] = { entry: x, points: [[want.x, want.bottom], [want.x, y], [x, y], [x, room.top]], round: true };
    });
    // Each cell takes its arrows in the order they cross the band, on the places they would land on.
    const cells = new Set(wanted.map((want) => want.cell));
    for (const cell of cells) {
        const reaching = wanted.map((_, i) => i).filter((i) => wanted[i].cell === cell);
        const places = reaching.map((i) => wanted[i].land).sort((a, b) => a - b);
        reaching.sort((a, b) => ways[a].entry - ways[b].entry);
        reaching.forEach((i, k) => ways[i].points.push([cell + places[k], wanted[i].cell_bottom]));
    }
    return ways;
}

// WANTED: each arrow's box (x where it leaves, its top and bottom), its
// frame's left and right, and its cell (its left edge, its bottom, and the
// place from its left where the arrow would land); ROOM: the gaps' middles, the lanes' heights, and the height at
// which a way round turns from its gap toward its cell. Gives each arrow's
// points, and whether it goes round.
export function routed(wanted, room) {
    const straight = laid(wanted, wanted.map(() => -1), room);
    const crossing = (ways) => ways.some((way, i) => ways.slice(i + 1).some((other) => paths_meet(way.points, other.points)));
    if (!crossing(straight) || wanted.length > most_searched) {
        return straight;
    }
    let best = null;
    let best_cost = Infinity;
    const choices = room.gaps.length + 1;
    for (let n = 1; n < choices ** wanted.length; ++n) {
        const gap_of = wanted.map((_, i) => (Math.floor(n / choices ** i) % choices) - 1);
        const ways = laid(wanted, gap_of, room);
        if (ways === null) {
            continue;
        }
        const extra = (way, want) => (way.round ? round_cost + (way.entry < want.frame[0] || way.entry > want.frame[1] ? leave_cost : 0) : 0);
        const cost = ways.reduce((sum, way, i) => sum + length_of(way.points) + extra(way, wanted[i]), 0);
        if (cost < best_cost && !crossing(ways)) {
            best = ways;
            best_cost = cost;
        }
    }
    return best ?? straight;
}
