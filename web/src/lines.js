// The cells a pointer passes between two of its events.

// The cells from `from` to `to`, both included: one for each step along
// the longer axis, on the other axis the cell nearest the straight line,
// halves rounded up (towards the higher column or row).
export function lineCells([fromColumn, fromRow], [toColumn, toRow]) {
  const columns = toColumn - fromColumn;
  const rows = toRow - fromRow;
  const steps = Math.max(Math.abs(columns), Math.abs(rows));
  const cells = [];
  // floor(d * step / steps + 1/2), in whole numbers so that no half is lost
  // to rounding.
  const nearest = (d, step) => Math.floor((2 * d * step + steps) / (2 * steps));
  for (let step = 0; step <= steps; ++step) {
    cells.push(steps === 0 ? [fromColumn, fromRow] : [fromColumn + nearest(columns, step), fromRow + nearest(rows, step)]);
  }
  return cells;
}
