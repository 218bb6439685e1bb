#pragma once
// A fixture whose data root (DATA:/) is a fresh folder of the test's own under the system's
// temporary folder, holding an empty "prefabs" folder: tests write the level and prefab files
// they read there. The file system and the object factory are reset around each test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files/FileSystemController.h"
#include "platform/object/ObjectFactory.h"

namespace TestSupport {

class TempDataRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = std::filesystem::temp_directory_path() /
                 ("qor_" + std::string(pInfo ? pInfo->test_suite_name() : "data") + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "prefabs");
        Brenmor::Core::FileSystemController::ResetInstance();
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(m_root.string());
        Brenmor::GameServices::ObjectFactory::ResetInstance();
    }
    void TearDown() override
    {
        Brenmor::GameServices::ObjectFactory::ResetInstance();
        Brenmor::Core::FileSystemController::ResetInstance();
        std::filesystem::remove_all(m_root);
    }

    std::filesystem::path m_root;
};

} // namespace TestSupport
