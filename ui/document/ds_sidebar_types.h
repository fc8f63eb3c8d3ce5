#pragma once

// The drag types of the sidebar and of the panes that drop on it.
namespace DSSidebarTypes {
inline constexpr char tableIndex[] = "org.quillmoth.ostrel.table-index";
inline constexpr char table[] = "org.quillmoth.ostrel.table";
inline constexpr char modelIndex[] = "org.quillmoth.ostrel.model-index";
inline constexpr char columnsIndex[] = "org.quillmoth.ostrel.columns-index";
inline constexpr char recordsIndex[] = "org.quillmoth.ostrel.records-index";
inline constexpr char outcomesIndex[] = "org.quillmoth.ostrel.outcome-variables-index";
inline constexpr char fields[] = "org.quillmoth.fernquay.fields";
} // namespace DSSidebarTypes
