// Compiled with an instruction set newer than AVX-512, as Highway does on some processors, so that it can be chosen.
#define HWY_WANT_AVX3_DL
#include "platform/primitives/Dispatch.h"

#include <gtest/gtest.h>

namespace ox::prim {
namespace {

static_assert((HWY_TARGETS & HWY_AVX3_DL) != 0);

// Stand-ins for the forms of a kernel, which name themselves.
enum class Form { Portable, Sse4, Avx2, Avx512 };
using Kernel = Form (*)();
Form portable() {
    return Form::Portable;
}
Form sse4() {
    return Form::Sse4;
}
Form avx2() {
    return Form::Avx2;
}
Form avx512() {
    return Form::Avx512;
}

TEST(Dispatch, EachInstructionSetRunsTheBestFormThatItCan) {
    struct Case {
        std::int64_t supported;
        Kernel avx512Form;
        Form expected;
    };
    constexpr std::int64_t kBaseline = HWY_SCALAR | HWY_EMU128;
    const Case cases[] = {
        {HWY_AVX3_DL | HWY_AVX3 | HWY_AVX2 | HWY_SSE4 | kBaseline, &avx512, Form::Avx512},
        {HWY_AVX3 | HWY_AVX2 | HWY_SSE4 | kBaseline, &avx512, Form::Avx512},
        {HWY_AVX2 | HWY_SSE4 | kBaseline, &avx512, Form::Avx2},
        {HWY_SSE4 | kBaseline, &avx512, Form::Sse4},
        {HWY_SSSE3 | kBaseline, &avx512, Form::Portable},
        {kBaseline, &avx512, Form::Portable},
        // Where no AVX-512 form is compiled, the best one below it.
        {HWY_AVX3_DL | HWY_AVX3 | HWY_AVX2 | HWY_SSE4 | kBaseline, nullptr, Form::Avx2},
    };
    for (const Case& c : cases) {
        hwy::GetChosenTarget().Update(c.supported);
        EXPECT_EQ(chooseForm<Kernel>(&portable, c.avx512Form, &avx2, &sse4)(), c.expected) << std::hex << c.supported;
    }
    hwy::GetChosenTarget().DeInit();
}

}  // namespace
}  // namespace ox::prim
