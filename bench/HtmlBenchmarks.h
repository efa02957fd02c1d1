#pragma once

namespace folianto {

namespace bench {

// Registers the benchmarks of the HTML reading of the sites' reviews (htmlText::plain), in one
// run with `folianto_bench --benchmark_filter='^html'`, each at 0.4, 1.6 and 3.2 MB:
//   html_plain_ampersands/N   "&a" repeated: each & is no reference
//   html_plain_less_thans/N   "<a" repeated: each < opens a tag that never closes
//   html_plain_review/N       a review as a site writes it: paragraphs, line breaks, emphasis,
//                             references
// Their time grows with the text, not with its square.
void registerHtmlBenchmarks();

} // namespace bench

}  // namespace folianto
