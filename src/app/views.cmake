# Grids, navigators and the layout store.
add_library(tavo_views STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ColumnLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LayoutStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TableModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataGrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NavIcons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ButtonNavigator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AccessNavigator.cpp
)
set_target_properties(tavo_views PROPERTIES AUTOMOC ON)
target_include_directories(tavo_views PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(tavo_views PUBLIC tavo_appcore tavo_store Qt6::Widgets)
