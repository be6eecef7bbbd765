/*
 * Builds a multipart/form-data body into a RequestBody, one part at a time, with each part opened
 * by "--" plus the boundary; file bytes go in as shared pieces rather than copies. Add fields and
 * files in the order they should appear, read content_type() for the header, then call finish()
 * once to get the body with its closing delimiter.
 */
#include "core/net/multipart_form.h"

#include <stdexcept>
#include <utility>

namespace orvanta {

namespace {

void require_plain_word(std::string_view word) {
    if (word.find_first_of("\"\r\n") != std::string_view::npos) {
        throw std::invalid_argument("A form part's name holds a quote or a line break");
    }
}

// The marker is "@@orvanta-" followed by 32 hex digits and "@@". Cutting two characters from each
// end leaves "orvanta-" and the digits, so the boundary is "----" plus those 40 characters, 44 in
// all.
std::string random_boundary() {
    // The marker's random bits without its decoration; a boundary may be up to 70 characters.
    std::string marker = new_piece_marker("orvanta");
    return "----" + marker.substr(2, marker.size() - 4);
}

}  // namespace

MultipartForm::MultipartForm() : _boundary(random_boundary()) {}

MultipartForm::MultipartForm(std::string boundary) : _boundary(std::move(boundary)) {}

void MultipartForm::add_field(std::string_view name, std::string_view value) {
    require_plain_word(name);
    // A value holding the boundary would end its part early, so it is refused before anything is
    // appended.
    if (value.find(_boundary) != std::string_view::npos) {
        throw std::invalid_argument("A form value holds the form's boundary");
    }
    std::string part = "--" + _boundary + "\r\nContent-Disposition: form-data; name=\"";
    part.append(name);
    part += "\"\r\n\r\n";
    part.append(value);
    part += "\r\n";
    _body.append(std::move(part));
}

void MultipartForm::add_file(std::string_view name, std::string_view file_name,
                             std::string_view content_type,
                             std::shared_ptr<const std::string> bytes) {
    require_plain_word(name);
    require_plain_word(file_name);
    require_plain_word(content_type);
    std::string head = "--" + _boundary + "\r\nContent-Disposition: form-data; name=\"";
    head.append(name);
    head += "\"; filename=\"";
    head.append(file_name);
    head += "\"\r\nContent-Type: ";
    head.append(content_type);
    head += "\r\n\r\n";
    _body.append(std::move(head));
    _body.append_shared(std::move(bytes));
    _body.append("\r\n");
}

std::string MultipartForm::content_type() const {
    return "multipart/form-data; boundary=" + _boundary;
}

// std::exchange hands the body out and leaves an empty one, so a later add starts a new body with
// the same boundary.
RequestBody MultipartForm::finish() {
    _body.append("--" + _boundary + "--\r\n");
    return std::exchange(_body, RequestBody{});
}

}  // namespace orvanta
