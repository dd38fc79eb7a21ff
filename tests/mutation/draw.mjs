// The order in which the sampler draws each file's sites, from a seed: the
// same seed and the same sources give the same order. Each file has its own
// stream of draws (seeded by the seed and the file's name), so a change to
// one file leaves the others' orders as they were. Each draw picks an
// operator among those that the file has sites of left, then one of its
// sites: the numeric constants of the drawing's layout would otherwise be
// half of every sample. How many of the sample each file gets follows its
// size in lines of code.

// xmur3's string hash, then mulberry32: small, and the same in every engine.
function hash(text) {
    let h = 1779033703 ^ text.length;
    for (let i = 0; i < text.length; ++i) {
        h = Math.imul(h ^ text.charCodeAt(i), 3432918353);
        h = (h << 13) | (h >>> 19);
    }
    h = Math.imul(h ^ (h >>> 16), 2246822507);
    h = Math.imul(h ^ (h >>> 13), 3266489909);
    return (h ^ (h >>> 16)) >>> 0;
}

export function random_of(seed) {
    let state = hash(String(seed));
    return () => {
        state = (state + 0x6d2b79f5) >>> 0;
        let t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

const pick = (random, length) => Math.floor(random() * length);

// The file's sites in the order of their draws.
export function drawn_order(sites, seed, name) {
    const random = random_of(`${seed}/${name}`);
    const left = new Map();
    for (const site of sites) {
        left.set(site.operator, [...(left.get(site.operator) ?? []), site]);
    }
    const order = [];
    while (left.size > 0) {
        const operators = [...left.keys()].sort();
        const operator = operators[pick(random, operators.length)];
        const pool = left.get(operator);
        order.push(pool.splice(pick(random, pool.length), 1)[0]);
        if (pool.length === 0) {
            left.delete(operator);
        }
    }
    return order;
}

// COUNT shared among files in proportion to their sizes, by the largest
// remainders (ties to the name that sorts first), none given more than its
// capacity; what a full file cannot take goes to the others in the same way.
export function quotas(files, count) {
    const quota = new Map(files.map((file) => [file.name, 0]));
    let wanted = count;
    let open = files.filter((file) => file.capacity > 0);
    while (wanted > 0 && open.length > 0) {
        const total = open.reduce((sum, file) => sum + file.size, 0);
        const shares = open.map((file) => ({ file, share: (wanted * file.size) / total }));
        for (const { file, share } of shares) {
            quota.set(file.name, quota.get(file.name) + Math.floor(share));
        }
        let given = shares.reduce((sum, { share }) => sum + Math.floor(share), 0);
        const by_remainder = [...shares].sort((a, b) => b.share % 1 - a.share % 1 || a.file.name.localeCompare(b.file.name));
        for (const { file } of by_remainder.slice(0, wanted - given)) {
            quota.set(file.name, quota.get(file.name) + 1);
            given += 1;
        }
        // What is over a file's capacity is shared again among the files that still have room.
        let over = 0;
        for (const file of open) {
            over += Math.max(0, quota.get(file.name) - file.capacity);
            quota.set(file.name, Math.min(quota.get(file.name), file.capacity));
        }
        wanted = over;
        open = open.filter((file) => quota.get(file.name) < file.capacity);
    }
    return quota;
}

// Each file's quota of a sample of COUNT, and its sites in the order of their draws.
export function draws_of(files, seed, count) {
    const quota = quotas(files, count);
    return files.map((file) => ({ name: file.name, quota: quota.get(file.name), order: drawn_order(file.sites, seed, file.name) }));
}
