#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace folianto {

// What a search's child process sends back to the program through its pipe: the positions of
// the matching books, or the failure of the match, as bytes. The child encodes and the program
// decodes; both are the same build of the program, so numbers go in the machine's own order.
namespace searchReply {

// Runs match and encodes what it returned, or what it threw: a SearchFailure (its kind and
// every value it holds), std::bad_alloc, any other std::exception (its text), or anything
// else.
std::string encode(const std::function<std::vector<std::size_t>()>& match);

// The positions a reply holds, for a catalogue of the given number of books; throws what the
// match threw, as it threw it (any other std::exception as a std::runtime_error with its text,
// anything not a std::exception as a SearchFailure of an unknown reason). A reply that is cut
// off, or holds positions outside the catalogue or out of order, or a failure of no kind the
// program knows, throws a SearchFailure of an incomplete answer.
std::vector<std::size_t> decode(const std::string& reply, std::size_t books);

} // namespace searchReply

}  // namespace folianto
