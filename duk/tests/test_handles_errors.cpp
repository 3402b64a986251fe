// Strong handles over the global stash, and the binding errors with their engine-memory texts.
#include "heap.h"

namespace {

struct handles : ::testing::Test {
    duk_test::heap h;
    // A new object reachable only through the returned handle.
    duk::safe_handle make_object() {
        // The object is popped right after the handle is taken, so only the handle's stash entry
        // keeps it alive.
        duk_push_object(h.ctx);
        duk::safe_handle handle = duk::safe_handle::from_stack(h.ctx, -1);
        duk_pop(h.ctx);
        return handle;
    }
};

TEST_F(handles, empty_handles_touch_nothing) {
    duk::safe_handle none;
    duk::safe_handle copy = none;
    duk_push_int(h.ctx, 5);
    // A number is not a heap object, so the handle taken from it is expected to be empty.
    duk::safe_handle number = duk::safe_handle::from_stack(h.ctx, -1);
    duk_pop(h.ctx);
    EXPECT_TRUE(number.empty());
    duk::safe_handle number_copy = number;
    // Pushing an empty handle pushes undefined. None of these empty handles adds a stash entry.
    number_copy.push();
    EXPECT_TRUE(duk_is_undefined(h.ctx, -1));
    duk_pop(h.ctx);
    EXPECT_EQ(duk_test::stash_entries(h.ctx), 0);
}

TEST_F(handles, handles_count_in_one_entry_and_keep_the_object_alive) {
    duk_push_object(h.ctx);
    duk_push_int(h.ctx, 42);
    duk_put_prop_string(h.ctx, -2, "marker");
    void* obj = duk_get_heapptr(h.ctx, -1);
    // Taking the heap pointer gives the object one counted reference in its stash entry.
    duk::safe_handle a(h.ctx, obj);
    duk_pop(h.ctx);
    {
        duk::safe_handle b = a;
        EXPECT_EQ(duk_test::count_of(h.ctx, obj), 2u);
        // Moving transfers the reference, so b becomes empty and the count stays at 2.
        duk::safe_handle c = std::move(b);
        EXPECT_TRUE(b.empty());
        EXPECT_EQ(duk_test::count_of(h.ctx, obj), 2u);
        c = c;  // self-assignment keeps the count
        EXPECT_EQ(duk_test::count_of(h.ctx, obj), 2u);
        c = a;  // another handle on the same object
        EXPECT_EQ(duk_test::count_of(h.ctx, obj), 2u);
        duk::safe_handle d = a;
        c = std::move(d);  // move-assigned onto the same object: one reference dropped, one taken
        EXPECT_EQ(duk_test::count_of(h.ctx, obj), 2u);
    }
    // b is empty and c was destroyed at the end of the block, which leaves only a's reference.
    EXPECT_EQ(duk_test::count_of(h.ctx, obj), 1u);
    // A full collection does not take the object while its stash entry exists, so the marker still
    // reads 42.
    duk_gc(h.ctx, 0);
    a.push();
    duk_get_prop_string(h.ctx, -1, "marker");
    EXPECT_EQ(duk_get_int(h.ctx, -1), 42);
    duk_pop_2(h.ctx);
    EXPECT_EQ(duk_get_top(h.ctx), 0);
    // Dropping the last reference removes the stash entry itself, not just its count.
    a = duk::safe_handle();
    EXPECT_EQ(duk_test::count_of(h.ctx, obj), 0u);
    EXPECT_EQ(duk_test::stash_entries(h.ctx), 0);
}

TEST_F(handles, copy_assignment_replaces_the_old_reference) {
    duk::safe_handle keep_first = make_object();
    duk::safe_handle keep_second = make_object();
    duk::safe_handle x = keep_first;
    x = keep_second;
    // x released its reference on the first object when reassigned, and took one on the second.
    EXPECT_EQ(duk_test::count_of(h.ctx, keep_first.heapptr), 1u);
    EXPECT_EQ(duk_test::count_of(h.ctx, keep_second.heapptr), 2u);
}

TEST_F(handles, releasing_a_handle_whose_entry_is_gone_is_fatal) {
    // The stash entry is keyed by the bytes of the heap pointer. Once that entry is deleted,
    // destroying the handle at the end of the block aborts with this text.
    EXPECT_DEATH(
        {
            duk::safe_handle a = make_object();
            void* obj = a.heapptr;
            duk_push_global_stash(h.ctx);
            duk_del_prop_lstring(h.ctx, -1, reinterpret_cast<char const*>(&obj), sizeof obj);
            duk_pop(h.ctx);
        },
        "handle corrupted \\(decRef, get object info\\)");
}

TEST(errors, script_error_values_give_file_line_name_and_message) {
    duk_test::heap h;
    // A missing name or message reads as empty and a missing line as 0. A non-number line gives 0,
    // a non-string message stays empty, and an inherited name is still read.
    struct {
        char const* value;
        char const* text;
    } const cases[] = {
        {"({name: 'RangeError', message: 'bad', fileName: 'game.js', lineNumber: 7})", "game.js(7): RangeError: bad"},
        {"({})", "(0): : "},
        {"({lineNumber: -3})", "(-3): : "},
        {"({lineNumber: 'x', message: 5, name: 'N'})", "(0): N: "},
        {"Object.create({name: 'Inherited'})", "(0): Inherited: "},
        {"undefined", "(0): : "},
        {"(function() { try { null.x } catch (e) { return e } })()",
         "main.js(1): TypeError: cannot read property 'x' of null"},
    };
    for (auto const& c : cases) {
        duk_push_string(h.ctx, "main.js");
        // The file name pushed above is consumed by the compile call. The eval source's value is
        // left as the call's result.
        ASSERT_EQ(duk_pcompile_string_filename(h.ctx, DUK_COMPILE_EVAL, c.value), 0);
        ASSERT_EQ(duk_pcall(h.ctx, 0), 0);
        duk_push_int(h.ctx, 1);  // above the value: a relative index must still name it
        duk::es_error e(h.ctx, -2);
        EXPECT_STREQ(e.what(), c.text) << c.value;
        // Building the error leaves the stack unchanged: the value and the pushed 1 remain.
        EXPECT_EQ(duk_get_top(h.ctx), 2);
        duk_pop_2(h.ctx);
    }
}

TEST(errors, texts_live_in_engine_memory_of_their_context) {
    duk_test::heap one, two;
    duk::error empty(one.ctx, "");
    EXPECT_STREQ(empty.what(), "");
    // The view covers the first 24 characters, exactly "memory allocation failed", and what()
    // returns only those.
    duk::error e(one.ctx, std::string_view("memory allocation failed, and more", 24));
    EXPECT_STREQ(e.what(), "memory allocation failed");
    duk::string a("a text long enough to need its own block", duk::allocator<char>(one.ctx));
    duk::string b(duk::allocator<char>(two.ctx));
    char const* before = a.data();
    b = std::move(a);  // different contexts: the characters are copied, the block is not taken
    EXPECT_EQ(b, "a text long enough to need its own block");
    EXPECT_NE(b.data(), before);
    // The target keeps its own allocator, so a move across contexts does not bring over the
    // source's context.
    EXPECT_EQ(b.get_allocator().ctx, two.ctx);
    duk::string c(duk::allocator<char>(one.ctx));
    duk::string d("another text long enough for a block", duk::allocator<char>(one.ctx));
    before = d.data();
    c = std::move(d);  // same context: the block moves
    EXPECT_EQ(c.data(), before);
}

}  // namespace
