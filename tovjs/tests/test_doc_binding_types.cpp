// Display names of the engine's and the binding layer's real types in the documentation: the
// canvas's iterable-of-sprites argument is unregistered ("TodoType"), a sprite handle shows the
// Sprite class, and the sound module's iterable result shows its element type.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/canvas.h"
#include "core/file.h"
#include "core/local_file_system.h"
#include "core/mat.h"
#include "core/vec.h"
#include "duk/detail/type_traits.h"
#include "duk/input_range.h"
#include "duk/safe_handle.h"
#include "tovjs/duk_doc_builder.h"
#include "tovjs/duk_doc_gen.h"

namespace {

using tovjs::DukDocBuilder;

// Types are registered as the walk's collecting pass records them.
using tovjs::detail::docRecordName;

class DocBindingTypes : public ::testing::Test {
protected:
    DocBindingTypes() {
        builder.moduleName = "tovra-core";
        docRecordName<tov::canvas>(builder, "Canvas");
        docRecordName<tov::sprite>(builder, "Sprite");
        docRecordName<tov::font>(builder, "Font");
        docRecordName<tov::mat_t<float, 3, 3>>(builder, "Mat3");
        docRecordName<tov::vec_t<float, 4>>(builder, "Vec4");
        docRecordName<tov::local_file_system>(builder, "LocalFileSystem");
        docRecordName<tov::file>(builder, "File");
        docRecordName<tov::file_mode>(builder, "File.Mode");
    }
    DukDocBuilder builder;
};

// In functionHash the first template argument is the object (void for a free function), then the
// result, then the parameters. The call returns the signature text, and an entry hashes that text.
TEST_F(DocBindingTypes, CanvasAndFileSystemSignatures) {
    using sprites = duk::input_range<tov::ptr<tov::sprite>, duk::safe_handle>;
    // A void result leaves no result word in the text. Compare openFile below, whose File result
    // sits before its name.
    EXPECT_EQ((builder.functionHash<tov::canvas&, void, sprites>("draw")), "method: tovra-core.Canvas draw(TodoType)");
    // A handle parameter shows as the class it holds, unlike the unregistered range above.
    EXPECT_EQ((builder.functionHash<tov::canvas&, void, tov::ptr<tov::sprite>>("draw")),
              "method: tovra-core.Canvas draw(tovra-core.Sprite)");
    // Const references show as their class; string_view becomes String and float becomes Number.
    EXPECT_EQ((builder.functionHash<tov::canvas&, void, std::string_view, tov::mat_t<float, 3, 3> const&,
                                    tov::vec_t<float, 4> const&, tov::font const&, float>("print")),
              "method: tovra-core.Canvas print(String, tovra-core.Mat3, tovra-core.Vec4, tovra-core.Font, Number)");
    EXPECT_EQ((builder.functionHash<tov::local_file_system&, tov::file, std::string_view, tov::file_mode>("openFile")),
              "method: tovra-core.LocalFileSystem tovra-core.File openFile(String, tovra-core.File.Mode)");

    builder.indent = 6;
    builder.appendParam<sprites>(0);
    EXPECT_EQ(builder.output, "      :param TodoType todoName0: Todo desc.\n");
}

TEST_F(DocBindingTypes, IterableResultOfAPlugInFunction) {
    // The function's own module prefix follows the current moduleName, so one builder can write a
    // second module's entries.
    builder.moduleName = "tovra-sfx";
    using devices = duk::as_iterable<std::vector<std::string>>;
    // A container result marked iterable shows as Iterable[Element]<Element>, here with String for
    // both.
    EXPECT_EQ((builder.functionHash<void, devices>("enumerateDevices")),
              "function: tovra-sfx Iterable[String]<String> enumerateDevices()");
    // true writes the entry without :noindex:. An empty parameter tuple writes no param lines,
    // only the :rtype: line.
    DukDocBuilder::AppendFunction<void, devices, std::tuple<>>::run("enumerateDevices", true, builder);
    // sha1sum of "function: tovra-sfx Iterable[String]<String> enumerateDevices()"
    EXPECT_EQ(builder.output,
              "\n"
              "\n"
              ".. doc-hash: 4525faae6446a6280fc8f94204f901324d09a14e\n"
              "\n"
              ".. js:function:: enumerateDevices()\n"
              "\n"
              "   :rtype: :js:class:`Iterable[String]<String>`\n");
}

}  // namespace
