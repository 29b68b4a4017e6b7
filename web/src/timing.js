// How long the page's work takes, for the benchmark (web/bench) and the
// tests: each measure reaches whoever observes "measure" entries, and the
// page keeps none of them, so that hours of painting hold no growing list.
export function measure(name, start) {
  performance.measure(name, { start, end: performance.now() });
  performance.clearMeasures(name);
}
