meta:
  id: qrlfs
  title: QRLFS mark file
  file-extension: qrl
  endian: le
doc: |
  The marks of one map for a small device: a 32-byte header, then the
  coordinates of every mark, then the texts of every mark, so that mark i
  is one read into each table away. See docs/format.md.
seq:
  - id: magic
    contents: "QRLFS"
  - id: zero1
    size: 11
  - id: count
    type: u8
    doc: The number of marks; a map holds at most 8160.
    valid:
      max: 8160
  - id: zero2
    size: 8
  - id: positions
    type: position
    repeat: expr
    repeat-expr: count
  - id: texts
    type: text_record
    repeat: expr
    repeat-expr: count
types:
  position:
    seq:
      - id: x
        type: s4
      - id: y
        type: s4
  text_record:
    doc: Each text is NUL-terminated and zero-padded in its field.
    seq:
      - id: name
        type: strz
        size: 32
        encoding: UTF-8
      - id: tel
        type: strz
        size: 31
        encoding: UTF-8
      - id: info
        type: strz
        size: 192
        encoding: UTF-8
