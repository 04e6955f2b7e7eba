#!/usr/bin/env node
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Loopback stand-in of the two model APIs that the AI command-line tools
// speak, so that the real `claude` and `codex` run offline in tests.
//
//   node tests/tools/model-api/server.js [--port N] [--answer TEXT] [--log FILE]
//
// It listens on 127.0.0.1 (port 0 = chosen by the system, the default) and
// prints one line "listening <port>" on standard output once it accepts
// connections; it runs until it is killed. Environment instead of flags:
// MODEL_API_PORT, MODEL_API_ANSWER, MODEL_API_LOG (one JSON line per
// request: method, path, body).
//
// Point the tools at it:
//   claude: ANTHROPIC_BASE_URL=http://127.0.0.1:<port> ANTHROPIC_API_KEY=any
//           claude -p "hola"
//   codex:  in $CODEX_HOME/config.toml (default ~/.codex/config.toml)
//             model = "gpt-5-codex"
//             model_provider = "standin"
//             [model_providers.standin]
//             name = "standin"
//             base_url = "http://127.0.0.1:<port>/v1"
//             wire_api = "responses"
//             env_key = "OPENAI_API_KEY"
//           with OPENAI_API_KEY=any, then: codex exec --skip-git-repo-check "hola"
//
// Answers: Anthropic Messages (POST /v1/messages, streaming SSE or plain
// JSON, and /v1/messages/count_tokens) and OpenAI Responses (POST
// /v1/responses, streaming SSE). Every answer is the same canned text; a
// request whose last user text contains "[[tool:<command>]]" gets a shell
// tool call with that command first (claude: Bash, codex: shell), and the
// canned text once the tool result comes back. Anything else gets an empty
// JSON object, which the tools treat as "nothing to see".
//
// Usage figures, for tests of what the tools log about usage (all optional;
// without them every answer reports the same small counts and no limits):
//   MODEL_API_CLAUDE_USAGE  "input,cache_creation,cache_read,output" tokens
//   MODEL_API_CODEX_USAGE   "input,cached,output" tokens
//   MODEL_API_CODEX_LIMITS  "percent:minutes[:seconds to reset],..." rate-limit
//                           windows, primary first, sent as Codex headers
'use strict';

const http = require('http');
const fs = require('fs');

function arg(name, env, fallback) {
  const i = process.argv.indexOf(name);
  if (i >= 0 && i + 1 < process.argv.length) return process.argv[i + 1];
  if (process.env[env] !== undefined) return process.env[env];
  return fallback;
}

const port = Number(arg('--port', 'MODEL_API_PORT', '0'));
const answer = arg('--answer', 'MODEL_API_ANSWER', 'Respuesta de prueba del modelo.');
const logFile = arg('--log', 'MODEL_API_LOG', '');

const numbers = (text) => (text || '').split(',').map((n) => Number(n));
const claudeUsage = numbers(process.env.MODEL_API_CLAUDE_USAGE);
const codexUsage = numbers(process.env.MODEL_API_CODEX_USAGE);
const codexLimits = (process.env.MODEL_API_CODEX_LIMITS || '').split(',').filter((w) => w);

let counter = 0;
const nextId = (prefix) => `${prefix}_${Date.now().toString(36)}${(++counter).toString(36)}`;

function log(entry) {
  if (logFile) fs.appendFileSync(logFile, JSON.stringify(entry) + '\n');
}

function sse(res, event, data) {
  res.write(`event: ${event}\ndata: ${JSON.stringify(data)}\n\n`);
}

// The text of the last user turn, whatever shape its content has.
function lastUserText(messages) {
  for (let i = (messages || []).length - 1; i >= 0; --i) {
    const m = messages[i];
    if (!m || m.role !== 'user') continue;
    if (typeof m.content === 'string') return { text: m.content, toolResult: false };
    if (Array.isArray(m.content)) {
      const toolResult = m.content.some((p) => p && (p.type === 'tool_result' || p.type === 'function_call_output'));
      const text = m.content.map((p) => (p && typeof p.text === 'string' ? p.text : '')).join('\n');
      return { text, toolResult };
    }
  }
  return { text: '', toolResult: false };
}

function toolCommand(text) {
  const m = /\[\[tool:([^\]]+)\]\]/.exec(text || '');
  return m ? m[1] : null;
}

// --- Anthropic Messages ----------------------------------------------------

function anthropic(req, res, body) {
  const model = body.model || 'claude-sonnet-4-5';
  const last = lastUserText(body.messages);
  const command = last.toolResult ? null : toolCommand(last.text);
  const usage = process.env.MODEL_API_CLAUDE_USAGE
    ? { input_tokens: claudeUsage[0], output_tokens: claudeUsage[3], cache_creation_input_tokens: claudeUsage[1],
        cache_read_input_tokens: claudeUsage[2] }
    : { input_tokens: 12, output_tokens: 7, cache_creation_input_tokens: 0, cache_read_input_tokens: 0 };
  const blocks = command
    ? [{ type: 'tool_use', id: nextId('toolu'), name: 'Bash', input: { command, description: 'Ejecuta la orden' } }]
    : [{ type: 'text', text: answer }];
  const stopReason = command ? 'tool_use' : 'end_turn';
  const id = nextId('msg');
  if (!body.stream) {
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(JSON.stringify({ id, type: 'message', role: 'assistant', model, content: blocks,
      stop_reason: stopReason, stop_sequence: null, usage }));
    return;
  }
  res.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-cache', connection: 'keep-alive' });
  sse(res, 'message_start', { type: 'message_start', message: { id, type: 'message', role: 'assistant', model,
    content: [], stop_reason: null, stop_sequence: null, usage: { ...usage, output_tokens: 1 } } });
  blocks.forEach((block, index) => {
    if (block.type === 'text') {
      sse(res, 'content_block_start', { type: 'content_block_start', index, content_block: { type: 'text', text: '' } });
      sse(res, 'content_block_delta', { type: 'content_block_delta', index, delta: { type: 'text_delta', text: block.text } });
    } else {
      sse(res, 'content_block_start', { type: 'content_block_start', index,
        content_block: { type: 'tool_use', id: block.id, name: block.name, input: {} } });
      sse(res, 'content_block_delta', { type: 'content_block_delta', index,
        delta: { type: 'input_json_delta', partial_json: JSON.stringify(block.input) } });
    }
    sse(res, 'content_block_stop', { type: 'content_block_stop', index });
  });
  sse(res, 'message_delta', { type: 'message_delta', delta: { stop_reason: stopReason, stop_sequence: null },
    usage: { output_tokens: usage.output_tokens } });
  sse(res, 'message_stop', { type: 'message_stop' });
  res.end();
}

// --- OpenAI Responses ------------------------------------------------------

function responsesInputText(input) {
  if (typeof input === 'string') return { text: input, toolResult: false };
  const items = Array.isArray(input) ? input : [];
  const last = items[items.length - 1];
  if (last && last.type === 'function_call_output') return { text: '', toolResult: true };
  for (let i = items.length - 1; i >= 0; --i) {
    const it = items[i];
    if (it && it.role === 'user' && Array.isArray(it.content)) {
      return { text: it.content.map((p) => (p && typeof p.text === 'string' ? p.text : '')).join('\n'), toolResult: false };
    }
  }
  return { text: '', toolResult: false };
}

function responses(req, res, body) {
  const model = body.model || 'gpt-5-codex';
  const last = responsesInputText(body.input);
  const command = last.toolResult ? null : toolCommand(last.text);
  const respId = nextId('resp');
  const item = command
    ? { id: nextId('fc'), type: 'function_call', status: 'completed', call_id: nextId('call'), name: 'shell',
        arguments: JSON.stringify({ command: ['bash', '-lc', command] }) }
    : { id: nextId('msg'), type: 'message', role: 'assistant', status: 'completed',
        content: [{ type: 'output_text', text: answer, annotations: [] }] };
  const usage = process.env.MODEL_API_CODEX_USAGE
    ? { input_tokens: codexUsage[0], input_tokens_details: { cached_tokens: codexUsage[1] }, output_tokens: codexUsage[2],
        output_tokens_details: { reasoning_tokens: 0 }, total_tokens: codexUsage[0] + codexUsage[2] }
    : { input_tokens: 20, input_tokens_details: { cached_tokens: 0 }, output_tokens: 8,
        output_tokens_details: { reasoning_tokens: 0 }, total_tokens: 28 };
  const base = { id: respId, object: 'response', created_at: Math.floor(Date.now() / 1000), model };
  const headers = { 'content-type': 'text/event-stream', 'cache-control': 'no-cache', connection: 'keep-alive' };
  codexLimits.slice(0, 2).forEach((window, i) => {
    const [percent, minutes, resetIn] = window.split(':');
    const name = i === 0 ? 'primary' : 'secondary';
    headers[`x-codex-${name}-used-percent`] = percent;
    headers[`x-codex-${name}-window-minutes`] = minutes;
    if (resetIn !== undefined) headers[`x-codex-${name}-reset-at`] = String(Math.floor(Date.now() / 1000) + Number(resetIn));
  });
  res.writeHead(200, headers);
  sse(res, 'response.created', { type: 'response.created', response: { ...base, status: 'in_progress', output: [] } });
  sse(res, 'response.output_item.added', { type: 'response.output_item.added', output_index: 0,
    item: { ...item, status: 'in_progress', ...(item.type === 'message' ? { content: [] } : {}) } });
  if (item.type === 'message') {
    sse(res, 'response.output_text.delta', { type: 'response.output_text.delta', item_id: item.id, output_index: 0,
      content_index: 0, delta: answer });
  }
  sse(res, 'response.output_item.done', { type: 'response.output_item.done', output_index: 0, item });
  sse(res, 'response.completed', { type: 'response.completed',
    response: { ...base, status: 'completed', output: [item], usage } });
  res.end();
}

// ---------------------------------------------------------------------------

const server = http.createServer((req, res) => {
  const chunks = [];
  req.on('data', (c) => chunks.push(c));
  req.on('end', () => {
    const raw = Buffer.concat(chunks).toString('utf8');
    let body = {};
    try { body = raw ? JSON.parse(raw) : {}; } catch (e) { body = {}; }
    const path = req.url.split('?')[0];
    log({ method: req.method, path, body });
    try {
      if (req.method === 'POST' && path.endsWith('/messages/count_tokens')) {
        res.writeHead(200, { 'content-type': 'application/json' });
        res.end(JSON.stringify({ input_tokens: 12 }));
      } else if (req.method === 'POST' && path.endsWith('/messages')) {
        anthropic(req, res, body);
      } else if (req.method === 'POST' && path.endsWith('/responses')) {
        responses(req, res, body);
      } else if (req.method === 'GET' && path.endsWith('/models')) {
        res.writeHead(200, { 'content-type': 'application/json' });
        res.end(JSON.stringify({ object: 'list', data: [], models: [] }));
      } else {
        res.writeHead(200, { 'content-type': 'application/json' });
        res.end('{}');
      }
    } catch (e) {
      if (!res.headersSent) res.writeHead(500, { 'content-type': 'application/json' });
      res.end(JSON.stringify({ error: { message: String(e) } }));
    }
  });
});

server.listen(port, '127.0.0.1', () => {
  process.stdout.write(`listening ${server.address().port}\n`);
});
