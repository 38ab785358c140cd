# The print commands open the preview, so their tests need a QApplication of their own.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(test_cards_print
  ${CMAKE_CURRENT_LIST_DIR}/PrintMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrintCommandsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrintDataSourceTest.cpp
)
target_include_directories(test_cards_print PRIVATE ${PROJECT_SOURCE_DIR}/tests/report)
target_link_libraries(test_cards_print PRIVATE tavo_cards_print Qt6::Test GTest::gtest GTest::gmock)
target_compile_definitions(test_cards_print PRIVATE TAVO_TEMPLATES_DIR="${PROJECT_SOURCE_DIR}/templates")
gtest_discover_tests(test_cards_print DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
