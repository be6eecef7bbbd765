// Reference images reach each endpoint in its own form, their bytes intact: OpenAI's edits
// endpoint as one image[] form part per reference, OpenRouter's images endpoint as
// input_references, its chat endpoint as image parts after the text. Without references the
// requests are those of a plain generation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/reference_images.h"
#include "core/net/multipart_form.h"
#include "core/net/request_body.h"
#include "core/providers/openai_service.h"
#include "core/providers/openrouter_service.h"
#include "core/providers/reference_scope.h"
#include "core/text/base64.h"
#include "support/stand_in_server.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace orvanta {
namespace {

using test::ScriptedAnswer;
using test::StandInServer;

// The image every scripted answer returns; results are compared against these bytes.
const std::string PNG = test::whole_png(200);
// Every byte value, so that nothing on the way may treat the bytes as text.
std::string every_byte_jpeg() {
    std::string bytes("\xFF\xD8\xFF\xE0", 4);
    // Each value 0 to 255 appears four times, so the file is 4 + 1024 + 2 = 1030 bytes, including
    // NUL, CR and LF.
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < 256; ++b) {
            bytes += static_cast<char>(b);
        }
    }
    return bytes + "\xFF\xD9";
}

// references[0] is the PNG and references[1] the JPEG; std::get throws if loading returned its
// other alternative, which ends the test.
std::vector<ReferenceImage> two_references(const test::TempFolder& folder) {
    test::write_bytes(folder / "style.png", test::whole_png(5000));
    test::write_bytes(folder / "character.jpg", every_byte_jpeg());
    auto loaded = load_reference_images({folder / "style.png", folder / "character.jpg"});
    return std::get<std::vector<ReferenceImage>>(loaded);
}

ScriptedAnswer image_answer() {
    return ScriptedAnswer::json({{"data", {{{"b64_json", test::base64_encode(PNG)}}}}});
}

// The bytes of a data URL, after checking its media type.
std::string decoded(const Json& url, const std::string& media_type) {
    const std::string prefix = "data:" + media_type + ";base64,";
    const std::string text = url.get<std::string>();
    EXPECT_TRUE(text.starts_with(prefix)) << text.substr(0, 40);
    // A prefix or decode failure yields bytes that cannot equal the reference bytes, so it shows
    // up as a mismatch.
    return lenient_base64_decode(text.substr(prefix.size())).value_or("");
}

TEST(ReferenceRequests, OpenAISendsTheFormToTheEditsEndpoint) {
    test::TempFolder folder;
    const auto references = two_references(folder);
    StandInServer server;
    server.set_default(std::string(openai_service::EDITS_PATH), image_answer());
    {
        // The references apply inside this block only; the later call sets its own, empty, list.
        const ReferenceScope scope(&references);
        // A prompt holding CR LF and "--" must travel intact as a form field.
        EXPECT_EQ(OpenAIService("gpt-image-2.6-flare", server.connection())
                      .generate_image("A fox\r\n--in a field", "sk-test", "16:9"),
                  PNG);
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, openai_service::EDITS_PATH);
    EXPECT_TRUE(requests[0].header("Content-Type").starts_with("multipart/form-data; boundary="));
    std::vector<std::string> images;
    std::map<std::string, std::string> fields;
    // image[] parts are matched to the references in order; every other part is a plain field with
    // no filename.
    for (const auto& part : requests[0].parts) {
        if (part.name == "image[]") {
            images.push_back(part.filename + " " + part.content_type);
            EXPECT_EQ(part.content,
                      images.size() == 1 ? *references[0].bytes : *references[1].bytes);
        } else {
            EXPECT_TRUE(part.filename.empty()) << part.name;
            fields[part.name] = part.content;
        }
    }
    // Parts are renamed reference_01, reference_02 with each file's extension and media type.
    EXPECT_EQ(images, (std::vector<std::string>{"reference_01.png image/png",
                                                "reference_02.jpg image/jpeg"}));
    // The 16:9 ratio is sent as size "1536x1024", and n goes as the text "1".
    EXPECT_EQ(fields, (std::map<std::string, std::string>{{"model", "gpt-image-2.6-flare"},
                                                          {"prompt", "A fox\r\n--in a field"},
                                                          {"size", "1536x1024"},
                                                          {"n", "1"}}));

    // Without references: the generations endpoint, as always.
    server.set_default(std::string(openai_service::IMAGES_PATH), image_answer());
    // An empty reference list gives the plain generations request as JSON.
    const std::vector<ReferenceImage> none;
    const ReferenceScope scope(&none);
    OpenAIService("gpt-image-2.6-flare", server.connection()).generate_image("A fox", "k", "1:1");
    EXPECT_EQ(server.requests().back().path, openai_service::IMAGES_PATH);
    EXPECT_EQ(server.requests().back().json()["prompt"], "A fox");
}

TEST(ReferenceRequests, OpenRouterCarriesThemAsDataUrlsOnBothEndpoints) {
    test::TempFolder folder;
    const auto references = two_references(folder);
    StandInServer server;
    server.set_default(std::string(openrouter_service::IMAGES_PATH), image_answer());
    server.set_default(
        std::string(openrouter_service::CHAT_PATH),
        ScriptedAnswer::json(
            {{"choices",
              {{{"message",
                 {{"images",
                   {{{"image_url",
                      {{"url", "data:image/png;base64," + test::base64_encode(PNG)}}}}}}}}}}}}));
    {
        const ReferenceScope scope(&references);
        // The endpoint is passed explicitly, so each body form is tested whatever the model name
        // would choose.
        OpenRouterService("google/gemini-3-pro-image-preview", server.connection(),
                          ModelEndpoint::images)
            .generate_image("A fox", "sk-or-test", "1:1");
        OpenRouterService("black-forest-labs/flux.2-pro", server.connection(), ModelEndpoint::chat)
            .generate_image("A fox", "sk-or-test", "1:1");
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);

    const Json images = requests[0].json();
    // On the images endpoint the references travel as input_references, one image_url part each,
    // in order.
    ASSERT_TRUE(images.contains("input_references"));
    ASSERT_EQ(images["input_references"].size(), 2u);
    EXPECT_EQ(images["prompt"], "A fox");
    for (std::size_t i = 0; i < 2; ++i) {
        const Json& part = images["input_references"][i];
        EXPECT_EQ(part["type"], "image_url");
        EXPECT_EQ(decoded(part["image_url"]["url"], references[i].media_type),
                  *references[i].bytes);
    }

    const Json chat = requests[1].json();
    const Json& content = chat["messages"][0]["content"];
    ASSERT_TRUE(content.is_array());
    // With references the chat content becomes an array: the text part first, then one image part
    // per reference.
    ASSERT_EQ(content.size(), 3u);
    EXPECT_EQ(content[0], (Json{{"type", "text"}, {"text", "A fox"}}));
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(content[i + 1]["type"], "image_url");
        EXPECT_EQ(decoded(content[i + 1]["image_url"]["url"], references[i].media_type),
                  *references[i].bytes);
    }
}

TEST(ReferenceRequests, BodiesOfSharedPiecesJoinInPlace) {
    const auto big = std::make_shared<const std::string>("BIG");
    const auto other = std::make_shared<const std::string>("OTHER");
    // Each call gives a new marker, even for the same name, so body text cannot collide with it by
    // chance.
    const std::string a = new_piece_marker("a");
    const std::string b = new_piece_marker("b");
    EXPECT_NE(a, new_piece_marker("a"));
    // The "c" marker never occurs in the text, and big is shared by two entries.
    const std::vector<SharedPiece> pieces{{a, big}, {b, other}, {new_piece_marker("c"), big}};
    // Found in the order they stand, whatever the order of the list; an absent one is left out.
    const RequestBody body = body_with_shared_pieces("x" + b + "y" + a + "z", pieces);
    // Worked example: 1 + 5 + 1 + 3 + 1 = 11 bytes, each marker replaced where it stands.
    EXPECT_EQ(body.joined(), "xOTHERyBIGz");
    EXPECT_EQ(body.size(), 11u);
    // Described bodies show each piece as its byte count instead of its bytes.
    EXPECT_EQ(describe_shared_pieces("[" + a + "]", pieces), "[<3 bytes>]");

    // A fixed boundary makes the whole form comparable byte for byte.
    MultipartForm form("XYZ");
    form.add_field("prompt", "hi");
    form.add_file("image[]", "reference_01.png", "image/png", big);
    EXPECT_EQ(form.content_type(), "multipart/form-data; boundary=XYZ");
    EXPECT_EQ(form.finish().joined(),
              "--XYZ\r\nContent-Disposition: form-data; name=\"prompt\"\r\n\r\nhi\r\n"
              "--XYZ\r\nContent-Disposition: form-data; name=\"image[]\"; "
              "filename=\"reference_01.png\"\r\nContent-Type: image/png\r\n\r\nBIG\r\n"
              "--XYZ--\r\n");
    MultipartForm refusing("XYZ");
    // A field value containing the boundary line is refused with std::invalid_argument.
    EXPECT_THROW(refusing.add_field("prompt", "a --XYZ b"), std::invalid_argument);
}

}  // namespace
}  // namespace orvanta
