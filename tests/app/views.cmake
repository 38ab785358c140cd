# Grids, navigators and layout store tests (widgets run offscreen).
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(test_views
  ${CMAKE_CURRENT_LIST_DIR}/ViewsTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewsLayoutTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewsModelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewsNavigatorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewsGridTest.cpp
)
set_target_properties(test_views PROPERTIES AUTOMOC ON)
target_link_libraries(test_views PRIVATE tavo_views Qt6::Test GTest::gtest GTest::gmock)
gtest_discover_tests(test_views DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
