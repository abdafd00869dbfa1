// How the benchmarks give their figures: medians with their range.

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

/** "median [min-max]" of `values`, each divided by `scale`, with `digits` decimals. */
export const spread = (values, scale = 1, digits = 0) =>
  `${(median(values) / scale).toFixed(digits)} [${(Math.min(...values) / scale).toFixed(digits)}-${(
    Math.max(...values) / scale
  ).toFixed(digits)}]`;
