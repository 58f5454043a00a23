#include <gtest/gtest.h>

#include "support.h"

using lumissa::gdi::Window;

TEST(Gdi, Placeholder) {
    Window w(4, 3);
    EXPECT_EQ(w.ClientWidth(), 4);
}
