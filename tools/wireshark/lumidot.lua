-- Wireshark dissector for Lumidot sign packets (TCP port 10001).
--
-- A sender opens one connection, sends one packet and closes:
--   02 | address | payload | 03
-- The payload is a command ("$" and one of 0 A B G R S Z, then its argument
-- bytes) or a text with markup codes ("$C2" green ink, "$CR" line break,
-- "$M ... $CR" a moving section, ...). The sign checks nothing and answers
-- nothing; this dissector shows what the sign makes of a packet and marks,
-- as expert info, the mistakes it forgives that a capture can show:
--   no-start-byte, no-end-byte, after-end-byte, too-long, zero-byte,
--   unknown-code, masked-argument, literal-in-moving
-- (what only the sign's layout knows, text-cut, missing-glyph and
-- empty-variable, needs `signview --explain`).
--
-- Use: wireshark -X lua_script:lumidot.lua, or copy this file into the
-- personal Lua plugins folder (Help > About > Folders). The filter field
-- names all start with "lumidot.".

local lumidot = Proto("lumidot", "Lumidot sign packet")

local kKept = 1024 -- bytes of a packet the sign interprets

local f = {
  start = ProtoField.uint8("lumidot.start", "Start byte", base.HEX),
  address = ProtoField.uint8("lumidot.address", "Address", base.DEC),
  kind = ProtoField.string("lumidot.kind", "Kind"),
  command = ProtoField.string("lumidot.command", "Command"),
  status = ProtoField.string("lumidot.status", "Status line"),
  argument = ProtoField.string("lumidot.argument", "Argument"),
  characters = ProtoField.string("lumidot.characters", "Characters"),
  code = ProtoField.string("lumidot.code", "Code"),
  moving = ProtoField.string("lumidot.moving", "Moving section"),
  end_byte = ProtoField.uint8("lumidot.end", "End byte", base.HEX),
  after_end = ProtoField.bytes("lumidot.after_end", "After the end byte"),
  dropped = ProtoField.bytes("lumidot.dropped", "Dropped"),
  warning = ProtoField.string("lumidot.warning", "Warning"),
}
lumidot.fields = {f.start, f.address, f.kind, f.command, f.status, f.argument, f.characters,
                  f.code, f.moving, f.end_byte, f.after_end, f.dropped, f.warning}

local warning_codes = {"no-start-byte", "no-end-byte", "after-end-byte", "too-long", "zero-byte",
                       "unknown-code", "masked-argument", "literal-in-moving"}
local experts = {}
for _, code in ipairs(warning_codes) do
  local group = (code == "unknown-code" or code == "masked-argument" or
                 code == "literal-in-moving") and expert.group.PROTOCOL or expert.group.MALFORMED
  experts[code] = ProtoExpert.new("lumidot." .. code:gsub("-", "_"), code, group,
                                  expert.severity.WARN)
end
local expert_list = {}
for _, code in ipairs(warning_codes) do expert_list[#expert_list + 1] = experts[code] end
lumidot.experts = expert_list

-- Windows-1250 bytes 0x80-0xFF as Unicode code points.
local cp1250 = {
  0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
  0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
  0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
  0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
  0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
  0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
  0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
  0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
  0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
  0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
  0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
  0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
  0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
  0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
  0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
}

local function utf8_char(c)
  if c < 0x80 then return string.char(c) end
  if c < 0x800 then return string.char(0xC0 + math.floor(c / 64), 0x80 + c % 64) end
  return string.char(0xE0 + math.floor(c / 4096), 0x80 + math.floor(c / 64) % 64, 0x80 + c % 64)
end

-- One byte as shown: the code page's character, control bytes as \xNN.
local function shown_byte(b)
  local c = b < 0x80 and b or cp1250[b - 0x7F]
  if c < 0x20 or (c >= 0x7F and c < 0xA0) then return string.format("\\x%02X", b) end
  if c == 0x5C then return "\\\\" end
  if c == 0x22 then return "\\\"" end
  return utf8_char(c)
end

local function shown(bytes, from, to) -- bytes[from .. to - 1], 0-based
  local out = {}
  for i = from, to - 1 do out[#out + 1] = shown_byte(bytes[i]) end
  return table.concat(out)
end

local colours = {[0] = "dark", "red", "green", "yellow"}

local commands = {
  ["0"] = {status = "Display Clear - $0", args = 0},
  A = {status = "Display Parameters - $A", args = 1},
  B = {status = "Brightness Parameters - $B", args = 2},
  G = {status = "Flashing Parameters - $G", args = 2},
  R = {status = "Reset Command - sets default value - $R", args = 0},
  S = {status = "Sets Date and Time - $S", args = -1},
  Z = {status = "Write Variable - $Z", args = -1},
}

-- Bytes each markup code reads after its letter.
local code_arguments = {C = 1, F = 1, P = 1, U = 1, J = 3, H = 1, N = 1, I = 1, M = 0}

local function is_digit(b, last) return b >= 0x30 and b <= last end

-- The decimal number of a bar's three bytes: blanks, a sign, digits.
local function bar_number(a, b, c)
  local d = {a, b, c}
  local i = 1
  while i <= 3 and (d[i] == 0x20 or (d[i] >= 0x09 and d[i] <= 0x0D)) do i = i + 1 end
  local negative = false
  if i <= 3 and (d[i] == 0x2B or d[i] == 0x2D) then
    negative = d[i] == 0x2D
    i = i + 1
  end
  local n = 0
  while i <= 3 and d[i] >= 0x30 and d[i] <= 0x39 do
    n = n * 10 + d[i] - 0x30
    i = i + 1
  end
  return negative and -n or n
end

function lumidot.dissector(tvb, pinfo, tree)
  local size = tvb:len()
  if size == 0 then return 0 end
  pinfo.cols.protocol = "Lumidot"
  local root = tree:add(lumidot, tvb(), "Lumidot sign packet")

  -- The packet's bytes, 0-based; at(i) reads as the sign does: zero past
  -- the packet and past the bytes it keeps.
  local bytes = {}
  for i = 0, size - 1 do bytes[i] = tvb(i, 1):uint() end
  local kept = math.min(size, kKept)
  local function at(i) if i < kept then return bytes[i] end return 0 end
  local function range(from, to) -- a tvb range of packet bytes [from, to), or the whole packet
    from = math.min(from, size)
    to = math.min(to, size)
    if to > from then return tvb(from, to - from) end
    return tvb()
  end

  -- Warnings of the frame first, then those of the payload, each in the
  -- order found.
  local frame_warnings, payload_warnings = {}, {}
  local frame_codes = {["no-start-byte"] = true, ["no-end-byte"] = true,
                       ["after-end-byte"] = true, ["too-long"] = true, ["zero-byte"] = true}
  local function warn(code, message, from, to)
    local list = frame_codes[code] and frame_warnings or payload_warnings
    list[#list + 1] = {code = code, message = message, from = from or 0, to = to or size}
  end

  root:add(f.start, tvb(0, 1))
  if bytes[0] ~= 0x02 then
    warn("no-start-byte", string.format("byte 0 is %02X, not the start byte 02: the sign does " ..
         "not look at it, takes byte 1 as the address and the payload from byte 2 on", bytes[0]),
         0, 1)
  end
  if size > 1 then root:add(f.address, tvb(1, 1)) end

  local letter = string.char(at(3))
  local command = at(2) == 0x24 and commands[letter] or nil
  local status = command and command.status or "Write Data"
  root:add(f.kind, range(2, size), command and "command" or "text")
  local end_byte -- 0-based position, or nil
  local moving_ranges = {}

  local function find_end(from)
    for i = from, size - 1 do if bytes[i] == 0x03 then return i end end
    return nil
  end

  if command then
    local name = "$" .. letter
    root:add(f.command, tvb(2, 2), name):append_text(" (" .. status .. ")")
    root:add(f.status, tvb(2, 2), status)
    local function argument(i, text)
      root:add(f.argument, range(i, i + 1), text)
    end
    if letter == "A" then
      argument(4, "clear mode " .. at(4))
    elseif letter == "B" then
      argument(4, "brightness status " .. at(4) % 2)
      argument(5, "brightness count " .. at(5) % 128)
      if at(4) > 1 then
        warn("masked-argument", string.format("\"$B\" status byte %02X counts only by its " ..
             "lowest bit: brightness status %d", at(4), at(4) % 2), 4, 5)
      end
      if at(5) > 0x7F then
        warn("masked-argument", string.format("\"$B\" count byte %02X counts only by its low " ..
             "7 bits: %d", at(5), at(5) % 128), 5, 6)
      end
    elseif letter == "G" then
      local period, percent = at(4) % 128, at(5) % 128
      local on = math.floor(period * percent / 100)
      local off = (period - on) % 256
      argument(4, "flash period " .. period .. " ticks")
      argument(5, "percentage on " .. percent .. " %: on " .. on .. " ticks, off " .. off ..
               " ticks")
      if at(4) > 0x7F then
        warn("masked-argument", string.format("\"$G\" period byte %02X counts only by its low " ..
             "7 bits: %d ticks", at(4), period), 4, 5)
      end
      if at(5) > 0x7F then
        warn("masked-argument", string.format("\"$G\" percentage byte %02X counts only by its " ..
             "low 7 bits: %d %%", at(5), percent), 5, 6)
      end
      if percent > 100 then
        warn("masked-argument", string.format("\"$G\" percentage %d is above 100 %%: the flash " ..
             "is on for %d ticks, longer than the period, and off for %d ticks (wrapped modulo " ..
             "256)", percent, on, off), 5, 6)
      end
    elseif letter == "Z" then
      local n = at(4) % 16
      argument(4, "variable " .. n .. (n < 10 and "" or ", which does not exist: nothing changes"))
      local count = 0
      while count < 15 and at(5 + count) ~= 0x03 do count = count + 1 end
      root:add(f.argument, range(5, 5 + count), "value \"" .. shown(bytes, 5, math.min(5 + count, size)) .. "\"")
      end_byte = count < 15 and 5 + count or find_end(20)
      if size <= 4 or (at(4) == 0x03 and size == 5) then
        warn("masked-argument", "\"$Z\" has no variable number: the sign reads " ..
             (at(4) == 0x03 and "the end byte 03 as variable 3" or "00 as variable 0") ..
             " and empties it", 4, 5)
        if at(4) == 0x03 then end_byte = 4 end
      elseif n >= 10 then
        warn("masked-argument", "\"$Z" .. shown_byte(at(4)) .. "\" writes variable " .. n ..
             ", which does not exist (only 0 to 9): the command changes nothing", 4, 5)
      elseif not is_digit(at(4), 0x39) then
        warn("masked-argument", string.format("\"$Z\" variable byte %02X counts only by its low " ..
             "four bits: variable %d", at(4), n), 4, 5)
      end
      if count == 15 and at(20) ~= 0x03 and 20 < kept then
        warn("masked-argument", "the value of \"$Z\" is longer than 15 bytes: the variable keeps \"" ..
             shown(bytes, 5, 20) .. "\" and the rest is ignored", 20, end_byte or size)
      end
    elseif letter == "S" then
      end_byte = find_end(4)
    end
    if command.args >= 0 then
      local stop = 4 + command.args
      end_byte = find_end(stop)
      if end_byte and end_byte > stop then
        warn("masked-argument", string.format("%d byte(s) after the %s of \"%s\" are ignored",
             end_byte - stop, command.args == 0 and "command letter" or "arguments", name),
             stop, end_byte)
      elseif not end_byte and command.args > 0 then
        local last = size - 1
        local eaten = last >= 4 and last < stop and bytes[last] == 0x03
        if eaten then
          end_byte = last
          warn("masked-argument", string.format("\"%s\" needs %d argument byte(s) before the " ..
               "end byte: the sign takes the end byte 03 as an argument", name, command.args),
               last, size)
        elseif size < stop then
          warn("masked-argument", string.format("\"%s\" needs %d argument byte(s): the packet " ..
               "ends too early, and the sign reads zero bytes in their place", name,
               command.args), size, size)
        end
      end
    end
    pinfo.cols.info = status
  else
    root:add(f.status, range(2, size), status)
    end_byte = find_end(2)
    -- The text: packet bytes 2 to 1023; it runs to its last non-zero byte.
    local function t(p) return p < kKept - 2 and at(p + 2) or 0 end
    local content_end = 0
    for p = 0, kKept - 3 do if t(p) ~= 0 then content_end = p + 1 end end
    local run_from
    local moving_seen = false
    local preview = {}
    local function flush(to)
      if not run_from then return end
      local text = shown(bytes, run_from + 2, math.min(to + 2, kept))
      root:add(f.characters, range(run_from + 2, to + 2), text)
      preview[#preview + 1] = text
      run_from = nil
    end
    local p = 0
    while p < content_end do
      local c = t(p)
      if c == 0x24 then
        flush(p)
        local l = t(p + 1)
        local ls = string.char(l)
        local n = code_arguments[ls] or 0
        local x = t(p + 2)
        local from, to = p + 2, p + 4 + n
        local written = shown(bytes, from, math.min(to, kept))
        local item
        local function masked(effect, bits)
          local message = "\"" .. written .. "\" " .. effect
          if end_byte and end_byte >= p + 4 and end_byte < to then
            message = "\"" .. shown(bytes, from, from + 2) ..
                      "\" takes the end byte 03 as its argument: " .. effect
          elseif bits then
            message = message .. ": only " .. bits .. " count"
          end
          warn("masked-argument", message, from, to)
        end
        if ls == "C" then
          if x == 0x52 then
            item = "line break"
          else
            item = "ink " .. colours[x % 4]
            if not is_digit(x, 0x33) then
              masked(string.format("sets ink %d (%s)", x % 4, colours[x % 4]),
                     "the low two bits of its argument")
            end
          end
        elseif ls == "F" then
          item = x % 2 == 1 and "flashing on" or "flashing off"
          if not is_digit(x, 0x31) then
            masked("sets flashing " .. (x % 2 == 1 and "on" or "off"),
                   "the lowest bit of its argument")
          end
        elseif ls == "P" then
          item = "paper " .. colours[x % 4]
          if not is_digit(x, 0x33) then
            masked(string.format("sets paper %d (%s)", x % 4, colours[x % 4]),
                   "the low two bits of its argument")
          end
        elseif ls == "U" then
          item = "font " .. x % 16
          if not is_digit(x, 0x39) then
            masked("selects font " .. x % 16, "the low four bits of its argument")
          end
        elseif ls == "J" then
          local number = bar_number(t(p + 2), t(p + 3), t(p + 4))
          item = number > 0 and ("a bar of " .. number .. " columns") or "no bar"
          if not (is_digit(t(p + 2), 0x39) and is_digit(t(p + 3), 0x39) and
                  is_digit(t(p + 4), 0x39)) then
            masked("has no three digits: the sign " ..
                   (number > 0 and ("draws a bar of " .. number .. " columns") or "draws no bar") ..
                   " and consumes all three bytes")
          end
        elseif ls == "H" or ls == "N" then
          local what = ls == "H" and "the time" or "the date"
          if is_digit(x, 0x33) then
            item = what .. ", part " .. (x - 0x30)
          else
            item = "shows nothing"
            masked("shows nothing: " .. what .. " takes 0 (all), 1, 2 or 3")
          end
        elseif ls == "I" then
          local v = x % 16
          if v >= 10 then
            item = "variable " .. v .. " does not exist: nothing is inserted"
            masked("reads variable " .. v .. ", which does not exist (only 0 to 9): nothing is " ..
                   "inserted")
          else
            item = "the next character of variable " .. v
            if not is_digit(x, 0x39) then
              masked("reads variable " .. v, "the low four bits of its argument")
            end
          end
        elseif ls == "M" and not moving_seen then
          -- The moving section: up to "$CR", 0x03 or 0x00; codes inside are
          -- not interpreted (the '$' stays, the letter goes, after "$C" the
          -- next byte too).
          moving_seen = true
          local q, scrolled, literals = p + 2, {}, {}
          local ending = "running to the end of the text"
          while q < kKept do
            local b = t(q)
            q = q + 1
            if b == 0x03 or b == 0x00 then
              ending = b == 0x03 and "ended by the end byte" or "ended by a zero byte"
              break
            end
            if b == 0x24 then
              local dollar = q - 1
              local d = t(q)
              q = q + 1
              local e
              if d == 0x43 then
                e = t(q)
                q = q + 1
              end
              if d == 0x43 and e == 0x52 then
                ending = "up to \"$CR\""
                break
              end
              literals[#literals + 1] = "\"" .. shown(bytes, dollar + 2, math.min(q + 2, kept)) .. "\""
              scrolled[#scrolled + 1] = "$"
            else
              scrolled[#scrolled + 1] = shown_byte(b)
            end
          end
          local text = table.concat(scrolled)
          root:add(f.moving, range(p + 2, q + 2), text):append_text(" (" .. ending .. ")")
          moving_ranges[#moving_ranges + 1] = {p + 2, q + 2}
          preview[#preview + 1] = "[" .. text .. "]"
          if #literals > 0 then
            warn("literal-in-moving", "the moving section holds " .. table.concat(literals, ", ") ..
                 ", which it does not interpret: it scrolls \"" .. text .. "\"", p + 2, q + 2)
          end
          p = q
          goto continue
        elseif ls == "M" then
          item = "ignored: only the first moving section of a text scrolls"
        else
          item = "no code: both bytes are consumed, nothing is drawn"
          if end_byte and p + 3 == end_byte then
            warn("unknown-code", "\"$\" before the end byte is no code: the sign consumes it " ..
                 "with the end byte and draws nothing", from, from + 2)
          elseif p + 3 >= kept then
            warn("unknown-code", "\"$\" at the end of the packet is no code: the sign draws " ..
                 "nothing for it", from, from + 1)
          else
            local message = "\"" .. written .. "\" is no code: the sign consumes both bytes and " ..
                            "draws nothing"
            if l >= 0x61 and l <= 0x7A and code_arguments[string.char(l - 32)] then
              message = message .. " (codes are upper-case: \"$" .. string.char(l - 32) .. "\")"
            end
            warn("unknown-code", message, from, from + 2)
          end
        end
        root:add(f.code, range(from, to), written):append_text(" (" .. item .. ")")
        p = p + 2 + n
      elseif end_byte and p + 2 == end_byte then
        flush(p)
        p = p + 1
      else
        run_from = run_from or p
        p = p + 1
      end
      ::continue::
    end
    flush(content_end)
    pinfo.cols.info = status .. ": \"" .. table.concat(preview) .. "\""
  end

  -- The frame's end, what follows it, zero bytes, bytes the sign drops.
  if end_byte and end_byte < size then
    root:add(f.end_byte, tvb(end_byte, 1))
    if end_byte + 1 < size then
      root:add(f.after_end, range(end_byte + 1, size))
      warn("after-end-byte", string.format("%d byte(s) follow the end byte%s", size - end_byte - 1,
           command and ": the sign does not read them" or
           ", and the sign draws them as part of the text"), end_byte + 1, size)
    end
  elseif size <= kKept then
    warn("no-end-byte", command and "no end byte 03 after the command: the sign carries it out anyway"
         or "no end byte 03 after the text: the sign shows it anyway", size, size)
  end
  if size > kKept then
    root:add(f.dropped, range(kKept, size))
    warn("too-long", string.format("the packet has %d bytes: the sign keeps the first 1024 and " ..
         "drops the other %d", size, size - kKept), kKept, size)
  end
  local zero_end = math.min(end_byte or size, kKept)
  for i = 0, zero_end - 1 do
    if bytes[i] == 0 then
      local message
      if i == 1 then
        message = "the address byte is 00: the log's dump line stops there and shows only \"02H,\""
      else
        message = "byte " .. i .. " is 00: the log's dump line stops before it"
      end
      if i >= 2 then
        local inside = false
        for _, r in ipairs(moving_ranges) do inside = inside or (i >= r[1] and i < r[2]) end
        if command then
          message = message .. "; the sign reads the whole packet"
        elseif inside then
          message = message .. ", and it ends the moving section there"
        else
          message = message .. ", and the sign draws it as a space"
        end
      end
      warn("zero-byte", message, i, i + 1)
      break
    end
  end

  local warnings = frame_warnings
  for _, w in ipairs(payload_warnings) do warnings[#warnings + 1] = w end
  for _, w in ipairs(warnings) do
    local item = root:add(f.warning, range(w.from, w.to), w.code)
    item:add_proto_expert_info(experts[w.code], w.code .. ": " .. w.message)
  end
  if #warnings > 0 then
    pinfo.cols.info:append(" [" .. #warnings .. " warning" .. (#warnings > 1 and "s" or "") .. "]")
  end
  return size
end

DissectorTable.get("tcp.port"):add(10001, lumidot)
