#pragma once

// A multipart/form-data body (RFC 7578) whose file parts are shared pieces: the bytes of a
// file are sent from where they are, not copied into each request.

#include <memory>
#include <string>
#include <string_view>

#include "core/net/request_body.h"

namespace orvanta {

class MultipartForm {
  public:
    // A random boundary.
    MultipartForm();
    // A fixed one (tests); it must not appear in any value.
    explicit MultipartForm(std::string boundary);

    // `name` and `file_name` are the program's own words: quotes, CR and LF are not allowed
    // in them. A value may hold anything except the boundary; one that holds it is refused
    // with std::invalid_argument.
    void add_field(std::string_view name, std::string_view value);
    void add_file(std::string_view name, std::string_view file_name, std::string_view content_type,
                  std::shared_ptr<const std::string> bytes);

    // The Content-Type header's value.
    std::string content_type() const;
    // The body with its closing boundary; the form is empty afterwards.
    RequestBody finish();

  private:
    std::string _boundary;
    RequestBody _body;
};

}  // namespace orvanta
