# The preview needs a QApplication, so its tests run in their own executable.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(test_report_preview
  ${CMAKE_CURRENT_LIST_DIR}/PreviewMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreviewWindowTest.cpp
)
target_include_directories(test_report_preview PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(test_report_preview PRIVATE tavo_preview Qt6::Test GTest::gtest GTest::gmock)
target_compile_definitions(test_report_preview PRIVATE TAVO_TEMPLATES_DIR="${PROJECT_SOURCE_DIR}/templates")
gtest_discover_tests(test_report_preview DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
