-- zp5-check --lsp driven by a real client: neovim's own (0.7 or later),
-- headless. Run as
--   ZP5_CHECK=/path/to/zp5-check nvim --headless -u NONE -i NONE -n -c 'luafile nvim_client.lua'
-- It prints one line per check ("ok ..." or "FAIL ...") and ends with status
-- 0 when every check held, 1 otherwise. Neovim 0.7 has no semantic tokens
-- (0.9) and no inlay hints (0.10): tests/unit/lsp_test.cpp covers those on
-- the protocol.
local server = os.getenv('ZP5_CHECK')
local failed = false
local function say(line) io.stdout:write(line .. '\n') end
local function check(holds, what)
  if not holds then failed = true end
  say((holds and 'ok   ' or 'FAIL ') .. what)
end
local function finish()
  vim.cmd(failed and 'cquit 1' or 'qall!')
end

local dir = vim.fn.tempname()
vim.fn.mkdir(dir .. '/bom', 'p')

-- The README's set-up for 0.7 (vim.lsp.start() and vim.fs came with 0.8),
-- with the server's path from ZP5_CHECK: one client for every zp5.ini.
local clientId
vim.api.nvim_create_autocmd({'BufReadPost', 'BufNewFile'}, {
  pattern = 'zp5.ini',
  callback = function(args)
    clientId = clientId or vim.lsp.start_client({name = 'zp5-check', cmd = {server, '--lsp'},
                                                 root_dir = vim.fn.fnamemodify(args.file, ':p:h')})
    vim.lsp.buf_attach_client(args.buf, clientId)
  end,
})

local function open(path, lines)
  vim.fn.writefile(lines, path, 'b')
  vim.cmd('edit! ' .. vim.fn.fnameescape(path))
end
local function find(code)
  for _, d in ipairs(vim.diagnostic.get(0)) do
    if d.code == code then return d end
  end
end
local function waitFor(what)
  return vim.wait(5000, what, 10)
end
local function at(code, lnum, col)
  local d = find(code)
  check(d ~= nil and d.lnum == lnum and d.col == col,
        string.format('%s at line %d, byte column %d (got %s)', code, lnum + 1, col + 1,
                      d and (d.lnum + 1 .. ':' .. d.col + 1) or 'none'))
end

-- Cyrillic and an emoji before the finding on line 1: UTF-16 on the wire,
-- bytes in the buffer.
open(dir .. '/zp5.ini', {'OutFile=привет😀.c ', 'CString=/* Ж😀 */', 'maxZP5=1,5',
                         'maxZP5 = 100', 'minZP5=0'})
check(clientId ~= nil, 'the server starts and attaches')
waitFor(function() return find('near-key') ~= nil end)
at('outfile-space', 0, 26)
at('number-trailing', 2, 8)
at('near-key', 3, 0)
local nearKey = find('near-key')
check(nearKey ~= nil and nearKey.severity == vim.diagnostic.severity.WARN, 'near-key is a warning')

-- Mended through the buffer: the client sends the change, the finding goes.
vim.api.nvim_buf_set_lines(0, 3, 4, false, {'maxZP5=100'})
check(waitFor(function() return find('near-key') == nil end), 'near-key gone once line 4 reads maxZP5=100')
check(find('outfile-space') ~= nil, 'the other findings stay')

local uri = vim.uri_from_bufnr(0)
local function hover(line)
  local replies = vim.lsp.buf_request_sync(0, 'textDocument/hover',
      {textDocument = {uri = uri}, position = {line = line, character = 3}}, 5000) or {}
  local reply = replies[clientId]
  return reply and reply.result and reply.result.contents.value or ''
end
local minHover = hover(4)
check(minHover:find('minZP5 reads as 0: the lower end', 1, true) ~= nil and
      minHover:find('to 99.609375 at address 255', 1, true) ~= nil,
      'hover on minZP5= shows the value and the table\'s ends: ' .. minHover)
local firstHover = hover(0)
check(firstHover:find('zp5 writes привет😀.c : 1 line before the table', 1, true) ~= nil,
      'hover on line 1 tells what zp5 writes: ' .. firstHover:gsub('\n.*', ''))

-- The quick fix for the output name's white space, applied through the client.
local replies = vim.lsp.buf_request_sync(0, 'textDocument/codeAction',
    {textDocument = {uri = uri},
     range = {start = {line = 0, character = 0}, ['end'] = {line = 0, character = 0}},
     context = {diagnostics = {}}}, 5000) or {}
local actions = replies[clientId] and replies[clientId].result or {}
local quickFix
for _, action in ipairs(actions) do
  if action.kind == 'quickfix' and action.title:find('Fix [outfile-space]', 1, true) == 1 then quickFix = action end
end
check(quickFix ~= nil, 'a quick fix for outfile-space is offered')
if quickFix then
  vim.lsp.util.apply_workspace_edit(quickFix.edit, 'utf-16')
  check(vim.api.nvim_buf_get_lines(0, 0, 1, false)[1] == 'OutFile=привет😀.c',
        'the quick fix mends line 1')
  check(waitFor(function() return find('outfile-space') == nil end), 'outfile-space gone')
end

-- The link to the manual's entry, where the build made the manual, as the
-- client keeps it with the finding.
local trailing = find('number-trailing')
local lspData = trailing and trailing.user_data and trailing.user_data.lsp or {}
local href = lspData.codeDescription and lspData.codeDescription.href or ''
check(href == '' or href:find('/zp5-check.html#number-trailing', 1, true) ~= nil,
      'number-trailing links to its entry in the manual: ' .. href)

-- The finding on line 3 allowed through the client: the comment goes before
-- it, and the finding goes.
local allowReplies = vim.lsp.buf_request_sync(0, 'textDocument/codeAction',
    {textDocument = {uri = uri},
     range = {start = {line = 2, character = 0}, ['end'] = {line = 2, character = 0}},
     context = {diagnostics = {}}}, 5000) or {}
local allow
for _, action in ipairs(allowReplies[clientId] and allowReplies[clientId].result or {}) do
  if action.title == 'Allow [number-trailing] on this line' then allow = action end
end
check(allow ~= nil, 'number-trailing can be allowed on its line')
if allow then
  vim.lsp.util.apply_workspace_edit(allow.edit, 'utf-16')
  check(vim.api.nvim_buf_get_lines(0, 2, 3, false)[1] ==
        '; zp5-check: allow-next-line number-trailing', 'the comment stands before line 3')
  check(waitFor(function() return find('number-trailing') == nil end), 'number-trailing gone')
  vim.api.nvim_buf_set_lines(0, 2, 3, false, {})
end

-- Completion and the outline through the client: an empty line offers the
-- four keys; the symbols are the output, the range and the trailer.
vim.api.nvim_buf_set_lines(0, 5, 5, false, {''})
local function request(method, params)
  local replies = vim.lsp.buf_request_sync(0, method, params, 5000) or {}
  return replies[clientId] and replies[clientId].result or {}
end
local labels = {}
for _, item in ipairs(request('textDocument/completion',
    {textDocument = {uri = uri}, position = {line = 5, character = 0}})) do
  table.insert(labels, item.label)
end
check(table.concat(labels, ' ') == 'OutFile= CString= maxZP5= minZP5=',
      'completion on an empty line offers the four keys: ' .. table.concat(labels, ' '))
local names = {}
for _, symbol in ipairs(request('textDocument/documentSymbol', {textDocument = {uri = uri}})) do
  table.insert(names, symbol.name)
end
check(table.concat(names, ' ') == 'привет😀.c leader range',
      'the outline names the output, the leader and the range: ' .. table.concat(names, ' '))

-- A byte order mark: neovim drops it from the text, the server reads it
-- from the file on disk.
open(dir .. '/bom/zp5.ini', {'\239\187\191OutFile=t.c', 'maxZP5=100', 'minZP5=0'})
check(waitFor(function() return find('bom') ~= nil end), 'the file\'s byte order mark is reported')
local bom = find('bom')
check(bom ~= nil and bom.lnum == 0 and bom.message:find('on disk', 1, true) ~= nil,
      'at line 1, saying it is in the file on disk')
uri = vim.uri_from_bufnr(0)
local bomHover = hover(0)
check(bomHover:find('(bom), zp5 writes nothing', 1, true) ~= nil and
      bomHover:find('exit status 1', 1, true) ~= nil,
      'hover on line 1 tells what zp5 makes of the file on disk: ' .. bomHover)

vim.lsp.stop_client(clientId)
finish()
