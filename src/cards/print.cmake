# The table data source, the report object's setup and the two print commands.
add_library(tavo_cards_print STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TableDataSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrintSetup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PrintCommands.cpp
)
target_include_directories(tavo_cards_print PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(tavo_cards_print PUBLIC tavo_preview tavo_report tavo_store tavo_cards_core tavo_common)
