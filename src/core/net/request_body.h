#pragma once

// A request body made of pieces. The large pieces of a body (the reference images of a pack)
// are shared by every request of the pack and sent from where they already are: a pack of
// two hundred requests that each carry 160 MB of references holds those bytes once, not once
// per request in flight.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanta {

class RequestBody {
  public:
    RequestBody() = default;

    // A body of one piece that `text` keeps: it must outlive the body.
    static RequestBody borrowing(std::string_view text);

    void append(std::string text);
    // Empty pieces are left out.
    void append_shared(std::shared_ptr<const std::string> piece);

    std::uint64_t size() const { return _size; }
    const std::vector<std::string_view>& pieces() const { return _pieces; }
    // The whole body as one text (tests, small bodies).
    std::string joined() const;

  private:
    std::vector<std::shared_ptr<const std::string>> _kept;
    std::vector<std::string_view> _pieces;
    std::uint64_t _size = 0;
};

// A piece that stands in a text for a large shared one until the body is made.
struct SharedPiece {
    std::string marker;
    std::shared_ptr<const std::string> bytes;
};

// A marker no text of a request holds by chance: it carries 128 random bits. Only characters
// that JSON writes unchanged, so it survives being dumped inside a string.
std::string new_piece_marker(std::string_view label);

// `text` with every piece's marker (each appearing at most once, found in any order) replaced
// by its bytes; a marker that does not appear leaves its piece out.
RequestBody body_with_shared_pieces(std::string_view text, const std::vector<SharedPiece>& pieces);

// `text` with every marker replaced by a short description of its piece, for log lines.
std::string describe_shared_pieces(std::string text, const std::vector<SharedPiece>& pieces);

}  // namespace orvanta
