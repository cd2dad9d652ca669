import './styles.css';
import './bridge/calls.js';
import { mount } from './mount.jsx';

mount(document);
