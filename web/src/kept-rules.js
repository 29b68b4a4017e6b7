// What the browser keeps of the maps edited in it, decided here and kept
// by kept-database.js: which kept maps a tab offers back after a crash,
// which the Recent maps dialog lists, and which are let go when the
// keeping grows past its bounds. A kept map is a record:
//   { id, name, size, saved, left, time }
// id names it while it is edited (a tab gives each map it opens one);
// size is its file's bytes; saved whether it equals the file last opened
// or saved; left whether its tab moved on from it by choice (another map
// opened over its changes); time the time of its last change (ms since
// 1970).

export const MAX_KEPT_MAPS = 12;
export const MAX_KEPT_BYTES = 100_000_000;   // 100 MB in all
export const MAX_KEPT_MAP = 20_000_000;      // a map file larger than 20 MB is not kept

const newestFirst = (records) => [...records].sort((a, b) => b.time - a.time || (a.id < b.id ? -1 : 1));

// The maps to offer back: unsaved work left by a tab that is no longer
// open (crashed, killed or closed), newest first. `held` holds the ids of
// the maps open in a tab (this one's among them).
export function toRestore(records, held) {
  return newestFirst(records.filter((record) => !record.saved && !record.left && !held.has(record.id)));
}

// The Recent maps dialog's list: newest first.
export function recentMaps(records) {
  return newestFirst(records).slice(0, MAX_KEPT_MAPS);
}

// Whether a map file of `size` bytes is kept at all.
export const keepable = (size) => size <= MAX_KEPT_MAP;

// The ids to let go so that at most MAX_KEPT_MAPS maps and MAX_KEPT_BYTES
// bytes stay kept. A map open in a tab (`held`, as for toRestore) is
// never let go; of the others, saved maps go
// before unsaved work, and the oldest first.
export function toForget(records, held) {
  let count = records.length;
  let bytes = records.reduce((sum, record) => sum + record.size, 0);
  const candidates = records.filter((record) => !held.has(record.id))
    .sort((a, b) => Number(b.saved) - Number(a.saved) || a.time - b.time);
  const forget = [];
  for (const record of candidates) {
    if (count <= MAX_KEPT_MAPS && bytes <= MAX_KEPT_BYTES) {
      break;
    }
    forget.push(record.id);
    count -= 1;
    bytes -= record.size;
  }
  return forget;
}
