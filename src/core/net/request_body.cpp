/*
 * Keeps a body as string views plus the owners of the bytes they point into, so shared buffers are
 * referenced rather than copied. A marker reserves a place in a text such as dumped JSON;
 * body_with_shared_pieces later splices the piece in, and describe_shared_pieces turns it into a
 * size for logs.
 */
#include "core/net/request_body.h"

#include <algorithm>
#include <random>

namespace orvanta {

RequestBody RequestBody::borrowing(std::string_view text) {
    RequestBody body;
    if (!text.empty()) {
        body._pieces.push_back(text);
        body._size = text.size();
    }
    return body;
}

void RequestBody::append(std::string text) {
    // Putting the string on the heap behind a shared pointer keeps its view valid when the body or
    // its vectors move.
    append_shared(std::make_shared<const std::string>(std::move(text)));
}

void RequestBody::append_shared(std::shared_ptr<const std::string> piece) {
    if (!piece || piece->empty()) {
        return;
    }
    // The view points into the string the pointer owns, so moving the pointer into _kept
    // afterwards leaves that string where it is.
    _pieces.emplace_back(*piece);
    _size += piece->size();
    _kept.push_back(std::move(piece));
}

std::string RequestBody::joined() const {
    std::string whole;
    whole.reserve(static_cast<std::size_t>(_size));
    for (const std::string_view piece : _pieces) {
        whole.append(piece);
    }
    return whole;
}

std::string new_piece_marker(std::string_view label) {
    // Each thread gets one generator, seeded once, so concurrent callers share no state.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string marker = "@@";
    marker.append(label);
    marker += '-';
    // Two 64-bit draws, read low nibble first, give 32 hex digits. For the label "x", the marker
    // is "@@x-" plus 32 digits plus "@@", 38 characters.
    for (int word = 0; word < 2; ++word) {
        std::uint64_t bits = random();
        for (int i = 0; i < 16; ++i) {
            marker += DIGITS[bits & 0xF];
            bits >>= 4;
        }
    }
    marker += "@@";
    return marker;
}

namespace {

struct Found {
    std::size_t at;
    const SharedPiece* piece;
};

std::vector<Found> find_markers(std::string_view text, const std::vector<SharedPiece>& pieces) {
    std::vector<Found> found;
    for (const SharedPiece& piece : pieces) {
        const std::size_t at = text.find(piece.marker);
        if (at != std::string_view::npos) {
            found.push_back({at, &piece});
        }
    }
    // Sorting by position lets the caller walk the text once, left to right; only each marker's
    // first occurrence was recorded.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.at < b.at; });
    return found;
}

}  // namespace

RequestBody body_with_shared_pieces(std::string_view text, const std::vector<SharedPiece>& pieces) {
    RequestBody body;
    std::size_t from = 0;
    for (const Found& found : find_markers(text, pieces)) {
        // Empty stretches between markers are dropped by append. For example, "a", then a marker,
        // then "b" gives three pieces: "a", the shared bytes, and "b".
        body.append(std::string(text.substr(from, found.at - from)));
        body.append_shared(found.piece->bytes);
        from = found.at + found.piece->marker.size();
    }
    body.append(std::string(text.substr(from)));
    return body;
}

std::string describe_shared_pieces(std::string text, const std::vector<SharedPiece>& pieces) {
    for (const SharedPiece& piece : pieces) {
        const std::size_t at = text.find(piece.marker);
        if (at != std::string::npos) {
            // A piece without bytes is described as 0 bytes.
            const std::size_t size = piece.bytes ? piece.bytes->size() : 0;
            text.replace(at, piece.marker.size(), "<" + std::to_string(size) + " bytes>");
        }
    }
    return text;
}

}  // namespace orvanta
