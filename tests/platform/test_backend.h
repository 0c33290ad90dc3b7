// test_backend.h -- a fixture that gives each test a fresh headless backend.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { Install(std::make_unique<platform::HeadlessBackend>()); }

  // Chooses backend for the platform and keeps a handle on it.
  template <typename B>
  B& Install(std::unique_ptr<B> backend) {
    B& installed = *backend;
    backend_ = backend.get();
    platform::UseBackend(std::move(backend));
    return installed;
  }

  platform::HeadlessBackend& backend() { return *backend_; }

  void OpenWindow(int width = 1024, int height = 768) {
    ASSERT_EQ(OpenDisplay(width, height, 0, 60, 0), 1);
  }

 private:
  platform::HeadlessBackend* backend_ = nullptr;
};
